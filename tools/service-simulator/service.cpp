/*
 * Answers the hotspot service's requests and bends each answer according to settings kept per
 * endpoint. Settings arrive as text, from the command line through ApplyFault or over HTTP through
 * the control routes, and both ways end in ApplySetting. A handler works out the normal answer and
 * hands it to one shared lambda in Mount, which applies delay, status, body mode and date. Both
 * servers' threads share the behaviours, the request log and the package cache, guarded by one
 * mutex, while stopping and quitting are atomic flags. Prepare has to run before requests are
 * served, because the hotspot lists are read without the lock.
 */
#include "service.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "base/text.h"
#include "packages.h"

namespace {

// Fixed dates keep Last-Modified the same from run to run. The newer one must stay later than the
// older one, or switching to version=new would not look like an update.
const char kOlderDate[] = "Mon, 01 Jan 2024 00:00:00 GMT";
const char kNewerDate[] = "Sat, 01 Jun 2024 12:00:00 GMT";
// Ten minutes. ReadInt applies this ceiling to every number it reads, so a status passes it first
// and is then held to its own narrower range.
constexpr int kMaxDelayMs = 10 * 60 * 1000;
constexpr size_t kMaxLogLines = 500;

// An oversized answer needs only to pass the client's limits.
constexpr unsigned long long kMaxPadBytes = 1ull << 30;

// Accepts a whole decimal number from 0 to kMaxDelayMs and leaves `value` untouched otherwise.
// "200" gives 200; "200ms" fails because the parse stops at "m", and a number too big for long is
// clamped by strtol and fails the range test.
bool ReadInt(const std::string& text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 0 || number > kMaxDelayMs)
        return false;
    value = int(number);
    return true;
}

// The port in host byte order, or -1 for any other address family. No real port is -1, so a Unix
// socket can't match in DropConnection.
int PortOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Ends the request's connection at once, before anything is answered.
void DropConnection(const httplib::Request& request)
{
    // With TLS the library exposes the session, which knows its descriptor. Shutting down the
    // socket beneath it ends the connection without a TLS goodbye.
    if (request.ssl) {
        shutdown(SSL_get_fd(request.ssl), SHUT_RDWR);
        return;
    }
    // A plain request carries no descriptor, only its ports, so the process's open descriptors are
    // searched for the socket that has both.
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        // The entries "." and ".." turn into 0 here and are skipped together with the standard
        // streams.
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        // Descriptors that are not connected sockets, such as files or the listening socket, fail
        // one of the two calls. Both ports must match, since every connection to this server
        // shares the local one.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            PortOf(local) == request.local_port && PortOf(peer) == request.remote_port) {
            // Shut down but not closed: the server library still owns the descriptor and closes it
            // itself. Closing it here could let the number be reused by another connection before
            // the library is done with it.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(folder);
}

std::string BaseUrl(const httplib::Request& request)
{
    std::string host = request.get_header_value("Host");
    if (host.empty())
        host = "127.0.0.1:" + std::to_string(request.local_port);
    return std::string(request.ssl ? "https://" : "http://") + host;
}

// "+" is a space and "%XX" a byte; a "%" without two hex digits stays.
std::string DecodeFormText(std::string_view text)
{
    std::string decoded;
    // Works in a single pass, so decoded text is never decoded again: "%2541" becomes "%41", not
    // "A". "100%" keeps its percent sign because two more characters must follow it.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Form fields of a url-encoded body, read as portal servers read them:
// pairs split at "&", name and value at the first "=". The library's own
// parameters mix in the query and keep only what follows a value's last
// "=", which would misread a password holding one.
httplib::Params FormFields(const httplib::Request& request)
{
    httplib::Params fields;
    const std::string contentType = request.get_header_value("Content-Type");
    // Parameters after ";" are cut off first, so "application/x-www-form-urlencoded;
    // charset=utf-8" is accepted too. Any other type yields no fields, which sign-on then reports
    // as a missing user name.
    if (!EqualsNoCase(FromUtf8(contentType.substr(0, contentType.find(';'))), u"application/x-www-form-urlencoded"))
        return fields;
    const std::string_view body = request.body;
    size_t start = 0;
    while (start <= body.size()) {
        // When no "&" is left, find returns npos and min turns that into the end of the body. The
        // next start is then one past the size, which ends the loop.
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // Splitting comes before decoding, so an encoded "&" or "=" stays part of its value.
            // "pwd=a%26b=c" gives the field pwd with the value "a&b=c".
            fields.emplace(DecodeFormText(pair.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : DecodeFormText(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// The order of `names` is the order of preference. A field that is present but empty still wins:
// "user=&username=bob" gives an empty user.
std::string Field(const httplib::Params& fields, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto it = fields.find(name);
        if (it != fields.end())
            return it->second;
    }
    return {};
}

}  // namespace

// The one list that both ApplyFault and /control/set check against. A name missing here cannot be
// given a behaviour, even if a route uses it.
const std::vector<std::string>& EndpointNames()
{
    static const std::vector<std::string> names = {"test", "portal", "sso", "dashboard", "hotspots", "report"};
    return names;
}

// Fields may already be overwritten when this returns false, so callers have to discard the
// behaviour after a failure, as both do. `error` is written only on failure.
bool ApplySetting(EndpointBehaviour& behaviour, const std::string& key, const std::string& value,
                  std::string& error)
{
    bool ok = true;
    if (key == "delay") {
        ok = ReadInt(value, behaviour.delayMs);
    } else if (key == "status") {
        // 0 is allowed because it brings back the normal answer; otherwise the status must lie
        // between 100 and 599.
        ok = ReadInt(value, behaviour.status) && (behaviour.status == 0 || (behaviour.status >= 100 && behaviour.status < 600));
    } else if (key == "last-modified") {
        ok = value == "yes" || value == "no";
        behaviour.lastModified = value != "no";
    } else if (key == "no-last-modified" && value.empty()) {
        behaviour.lastModified = false;
    } else if (key == "body") {
        if (value == "full")
            behaviour.body = BodyMode::Full;
        else if (value == "truncated")
            behaviour.body = BodyMode::Truncated;
        else if (value == "drop")
            behaviour.body = BodyMode::Drop;
        else if (value == "garbage")
            behaviour.body = BodyMode::Garbage;
        else if (value == "html")
            behaviour.body = BodyMode::Html;
        else
            ok = false;
    } else if (key == "version") {
        ok = value == "old" || value == "new";
        behaviour.newer = value == "new";
    } else if (key == "date") {
        behaviour.date = value;
    } else if (key == "text") {
        behaviour.text = value;
    } else if (key == "pad") {
        char* end = nullptr;
        const unsigned long long bytes = std::strtoull(value.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the number round, so the sign is refused
        // explicitly. A number too large to parse comes back as the maximum and fails the limit.
        ok = !value.empty() && *end == '\0' && value[0] != '-' && bytes <= kMaxPadBytes;
        behaviour.padBytes = size_t(bytes);
    } else {
        ok = false;
    }
    if (!ok)
        error = "cannot use the setting \"" + key + "=" + value + "\"";
    return ok;
}

// "dashboard:status=503,delay=200" sets two fields of the dashboard's behaviour. The map entry is
// changed in place, so repeated faults for one endpoint add up, and settings before a bad one
// remain applied. Each comma separates settings, so a value can't contain one.
bool ApplyFault(std::map<std::string, EndpointBehaviour>& behaviours, const std::string& fault,
                    std::string& error)
{
    const size_t colon = fault.find(':');
    const std::string endpoint = fault.substr(0, colon);
    bool known = false;
    for (const auto& name : EndpointNames())
        known = known || name == endpoint;
    // Without a colon, substr returns the whole text, so a bare "sso" would pass as a known name;
    // the second test refuses it.
    if (!known || colon == std::string::npos) {
        error = "unknown endpoint in \"" + fault + "\"";
        return false;
    }
    EndpointBehaviour& behaviour = behaviours[endpoint];
    size_t start = colon + 1;
    while (start <= fault.size()) {
        size_t end = fault.find(',', start);
        if (end == std::string::npos)
            end = fault.size();
        const std::string item = fault.substr(start, end - start);
        if (!item.empty()) {
            const size_t equals = item.find('=');
            const std::string key = item.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
            if (!ApplySetting(behaviour, key, value, error))
                return false;
        }
        start = end + 1;
    }
    return true;
}

CSimulatedService::CSimulatedService(ServiceOptions options) : options_(std::move(options))
{
    // Copied from the member, because the parameter has already been moved from. /control/reset
    // returns to this state.
    initial_ = options_.behaviours;
}

bool CSimulatedService::Prepare()
{
    hotspotsOld_ = MakeHotspotList(options_.hotspotsFile, false);
    hotspotsNew_ = MakeHotspotList(options_.hotspotsFile, true);
    return !hotspotsOld_.empty();
}

// Returns a copy, so a request keeps using consistent settings while a control request replaces
// them. An endpoint without an entry gets a default one. The mutex is not recursive: a caller
// holding lock_ would deadlock here, and the same holds for Log.
EndpointBehaviour CSimulatedService::Behaviour(const std::string& endpoint)
{
    std::lock_guard<std::mutex> guard(lock_);
    return options_.behaviours[endpoint];
}

void CSimulatedService::Log(const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The oldest line makes room, so a long run keeps the latest kMaxLogLines requests.
    if (log_.size() >= kMaxLogLines)
        log_.erase(log_.begin());
    log_.push_back(line);
}

bool CSimulatedService::Delay(const EndpointBehaviour& behaviour)
{
    // Waits in 10 ms steps so that Stop ends even a ten-minute delay quickly. Once stopping, it
    // returns false even for a delay of 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(behaviour.delayMs);
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping_;
}

void CSimulatedService::Mount(httplib::Server& server, bool control)
{
    // Every request is logged, also those the server refuses to route, and
    // before its answer goes out: a client that has its answer finds its
    // request in the log.
    server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        if (request.path.rfind("/control/", 0) == 0)
            return;
        std::string line = request.method + " " + request.target;
        if (request.path.rfind("/sso/", 0) == 0) {
            // The password never reaches the log.
            line += "\tuser=" + Field(FormFields(request), {"user", "username"});
        } else if (!request.body.empty()) {
            line += "\t" + request.body;
        }
        Log(line);
    });
    // Every answer goes through here: delay, drop, status, date, truncation.
    auto answer = [this](const std::string& endpoint, const httplib::Request& request, httplib::Response& response,
                         std::string body, std::string contentType, const std::string& lastModified) {
        // One snapshot serves the whole answer, so a change made during the delay takes effect
        // from the next request.
        const EndpointBehaviour behaviour = Behaviour(endpoint);
        if (!Delay(behaviour)) {
            DropConnection(request);
            return;
        }
        if (behaviour.body == BodyMode::Drop) {
            DropConnection(request);
            response.status = 500;
            return;
        }
        response.status = behaviour.status != 0 ? behaviour.status : 200;
        // Every 3xx status leads to the portal on the same host and scheme, which is how a
        // hotspot's redirect to its sign-on page is played.
        if (behaviour.status >= 300 && behaviour.status < 400) {
            response.set_header("Location", BaseUrl(request) + "/portal/");
            body = "<html><body>Moved to the portal</body></html>";
            contentType = "text/html";
        } else if (behaviour.status != 0 && behaviour.status != 200) {
            body = "Simulated status " + std::to_string(behaviour.status) + "\n";
            contentType = "text/plain";
        }
        // Body modes come after the status and replace its text, so status=503 with body=html
        // sends the HTML page with status 503. Garbage keeps the content type, so a client asking
        // for the dashboard gets plain text labelled as a zip.
        if (behaviour.body == BodyMode::Garbage)
            body = "This is not what was asked for.\n";
        if (behaviour.body == BodyMode::Html) {
            // An error page a proxy or a broken server sends with status 200.
            body = "<!DOCTYPE html>\n<html>\n<head><title>Service unavailable</title></head>\n"
                   "<body><p>Please try again later.</p></body>\n</html>\n";
            contentType = "text/html";
        }
        body.append(behaviour.padBytes, ' ');
        // A set date replaces the version's date and also gives one to endpoints that normally
        // have none. lastModified=false suppresses both.
        const std::string date = behaviour.date.empty() ? lastModified : behaviour.date;
        if (behaviour.lastModified && !date.empty())
            response.set_header("Last-Modified", date);
        response.set_header("Cache-Control", "no-store");
        if (behaviour.body == BodyMode::Truncated) {
            // The full length is declared but only half is sent: "OK\n" declares 3 bytes and sends
            // 1. An empty body still declares 1, so that there is something left to be missing.
            const size_t declared = std::max<size_t>(body.size(), 1);
            const size_t sent = body.size() / 2;
            // The provider runs after this handler has returned, so it holds its own copy of the
            // body.
            response.set_content_provider(
                declared, contentType,
                [body, sent](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (offset >= sent)
                        return false;  // closes the connection mid-body
                    return sink.write(body.data() + offset, std::min(length, sent - offset));
                });
        } else {
            response.set_content(body, contentType.c_str());
        }
    };

    // Handlers keep copies of `answer`, since the local one is gone when Mount returns. The copies
    // hold `this`, so the service must outlive both servers.
    server.Get("/test", [answer](const httplib::Request& request, httplib::Response& response) {
        answer("test", request, response, "OK\n", "text/plain", "");
    });
    server.Get("/portal/", [answer](const httplib::Request& request, httplib::Response& response) {
        answer("portal", request, response,
               "<html><head><title>Hotspot portal</title></head><body><p>Welcome to the hotspot.</p></body></html>\n",
               "text/html", "");
    });
    // Makes the handler for either sign-on route. The codes 400 and 401 stand only inside the XML;
    // the HTTP status stays 200 unless a setting changes it.
    auto signOn = [this, answer](bool linkMode) {
        return [this, answer, linkMode](const httplib::Request& request, httplib::Response& response) {
            const auto& fields = FormFields(request);
            const std::string user = Field(fields, {"user", "username"});
            const std::string password = Field(fields, {"pwd", "password"});
            std::string document;
            if (user.empty()) {
                document = "<error><code>400</code><message>User name missing</message></error>";
            } else if (user != options_.user || password != options_.password) {
                document = "<error><code>401</code><message>Wrong user name or password</message></error>";
            } else if (linkMode) {
                // The address contains the client's own Host header, so it is escaped before it
                // goes into the markup.
                document = "<single-sign-on><redirect-url>" + EscapeMarkup(BaseUrl(request) + "/portal/") +
                           "</redirect-url></single-sign-on>";
            } else {
                document = "<single-sign-on><token>SIM-TOKEN-0001</token></single-sign-on>";
            }
            // A set answer text stands for a portal that answers anything it likes.
            const std::string text = Behaviour("sso").text;
            answer("sso", request, response, text.empty() ? document + "\n" : text, "text/xml", "");
        };
    };
    server.Post("/sso/login", signOn(false));
    server.Post("/sso/link", signOn(true));
    server.Get("/dashboard/package", [this, answer](const httplib::Request& request, httplib::Response& response) {
        const std::string op = request.get_param_value("op");
        const EndpointBehaviour behaviour = Behaviour("dashboard");
        // This refusal bypasses `answer`, so no delay or fault applies to it.
        if (op.empty() || request.get_param_value("platform") != "win") {
            response.status = 404;
            response.set_content("No package for this operator or platform\n", "text/plain");
            return;
        }
        std::string package;
        {
            // Each operator and version is built once, under a key such as "abc/new". The lock is
            // held during the build so that simultaneous requests don't build it twice, and
            // released before `answer`, which takes it again through Behaviour.
            const std::string key = op + (behaviour.newer ? "/new" : "/old");
            std::lock_guard<std::mutex> guard(lock_);
            auto it = packages_.find(key);
            if (it == packages_.end())
                it = packages_.emplace(key, MakeDashboardPackage(options_.dashboardDir, options_.workDir, op,
                                                                 behaviour.newer)).first;
            package = it->second;
        }
        if (package.empty()) {
            response.status = 500;
            return;
        }
        answer("dashboard", request, response, package, "application/zip", behaviour.newer ? kNewerDate : kOlderDate);
    });
    server.Get("/hotspots/list.csv", [this, answer](const httplib::Request& request, httplib::Response& response) {
        const bool newer = Behaviour("hotspots").newer;
        answer("hotspots", request, response, newer ? hotspotsNew_ : hotspotsOld_, "text/csv",
               newer ? kNewerDate : kOlderDate);
    });
    server.Post("/eqa/report/", [this, answer](const httplib::Request& request, httplib::Response& response) {
        answer("report", request, response, Behaviour("report").text, "text/plain", "");
    });

    // The control routes exist on one server only, but the state they change is shared, so
    // settings made there also govern the other server's answers.
    if (!control)
        return;
    server.Get("/control/requests", [this](const httplib::Request&, httplib::Response& response) {
        std::string text;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& line : log_)
                text += line + "\n";
        }
        response.set_content(text, "text/plain");
    });
    auto set = [this](const httplib::Request& request, httplib::Response& response) {
        const std::string endpoint = request.get_param_value("endpoint");
        // Starts from defaults, not from the current behaviour: setting delay=200 after status=503
        // also clears the status.
        EndpointBehaviour behaviour;
        std::string error;
        bool known = false;
        for (const auto& name : EndpointNames())
            known = known || name == endpoint;
        if (!known)
            error = "unknown endpoint \"" + endpoint + "\"";
        // Stops applying at the first error, which is the one reported. The behaviour is stored
        // only after every key was accepted, so a bad request changes nothing.
        for (const auto& [key, value] : request.params) {
            if (error.empty() && key != "endpoint")
                ApplySetting(behaviour, key, value, error);
        }
        if (!error.empty()) {
            response.status = 400;
            response.set_content(error + "\n", "text/plain");
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        options_.behaviours[endpoint] = behaviour;
        response.set_content("OK\n", "text/plain");
    };
    server.Post("/control/set", set);
    server.Get("/control/set", set);
    server.Post("/control/reset", [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(lock_);
        // Brings back the faults given at startup, not the plain defaults. Packages already built
        // stay cached.
        options_.behaviours = initial_;
        log_.clear();
        response.set_content("OK\n", "text/plain");
    });
    server.Post("/control/quit", [this](const httplib::Request&, httplib::Response& response) {
        // Only raises a flag. The main loop looks at it about every 100 ms and stops the servers
        // from its own thread, so this handler can still return its answer.
        quit_ = true;
        response.set_content("OK\n", "text/plain");
    });
}
