/*
 * Runs HTTP and HTTPS servers on background threads of the test process, and makes the
 * certificates and the program folder that HTTPS tests need. A LocalServer gets its handlers
 * through Routes, then Start binds it, and its URLs are usable only after that because the port is
 * chosen while binding. RawServer does all its setup in the constructor; its destructor ends the
 * thread through a pipe. Certificates writes its files on first use, and TrustingInstallation
 * names the authority among them in settings.ini.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "test_ca.h"

namespace {

// Loopback requests must not go through a proxy of the machine running the
// tests.
const bool kNoProxy = [] {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    return true;
}();

}  // namespace

LocalServer::LocalServer() : server_(std::make_unique<httplib::Server>()) {}

LocalServer::LocalServer(const std::string& certificateFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())), secure_(true)
{}

LocalServer::~LocalServer()
{
    // Handlers waiting in Hold are woken first: the listening thread ends only after its handlers
    // have returned, so the join below would otherwise last as long as the longest Hold.
    ReleaseHolds();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

bool LocalServer::Start()
{
    (void)kNoProxy;
    // A TLS server whose certificate or key could not be loaded is not valid.
    if (!server_->is_valid())
        return false;
    // One request per connection, so that no worker stays busy with an idle connection when the
    // server is stopped.
    server_->set_keep_alive_max_count(1);
    // Bound on the calling thread, so port_ is set before the listening thread exists.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the server runs would be lost and leave it listening.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // False after about five seconds of waiting. The thread is then still joinable and is left to
    // the destructor.
    return server_->is_running();
}

std::string LocalServer::Url(const std::string& path, const std::string& host) const
{
    return std::string(secure_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

bool LocalServer::Hold(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> guard(lock_);
    // wait_for returns the value of the predicate, so a release gives false here. Nothing sets
    // releasing_ back, and a Hold that begins after the release returns false at once.
    return !released_.wait_for(guard, time, [this] { return releasing_; });
}

void LocalServer::ReleaseHolds()
{
    {
        // Set under the lock, so that a handler between its check of the flag and its sleep cannot
        // miss the notification.
        std::lock_guard<std::mutex> guard(lock_);
        releasing_ = true;
    }
    released_.notify_all();
}

// A step that fails ends the constructor early: port_ stays 0, no thread runs, and the destructor
// closes whatever was opened.
RawServer::RawServer(std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold)
{
    (void)kNoProxy;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel for a free one, which getsockname writes back into the same
    // structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        std::vector<int> held;
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
            // The byte written by the destructor makes wakeRead_ readable and ends the loop before
            // another connection is accepted. A timeout leaves both revents at zero and just polls
            // again.
            if (poll(fds, 2, 5000) < 0 || (fds[1].revents & POLLIN))
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            // Counted before the reply goes out, so a client that has its reply is already
            // included.
            ++connections_;
            // Read what the client sent, briefly, so that closing does not
            // turn into a reset before the client has written.
            char buffer[4096];
            pollfd in = {client, POLLIN, 0};
            // A client that sends nothing delays its reply by 200 ms.
            if (poll(&in, 1, 200) > 0)
                recv(client, buffer, sizeof buffer, 0);
            // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE
            // that would end the test program.
            if (!reply_.empty())
                send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (hold_)
                held.push_back(client);
            else
                close(client);
        }
        for (int fd : held)
            close(fd);
    });
}

RawServer::~RawServer()
{
    if (wakeWrite_ >= 0) {
        const char stop = 1;
        (void)!write(wakeWrite_, &stop, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, since the thread polls these descriptors until it ends.
    for (int fd : {listener_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            close(fd);
}

std::string RawServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

const TestCertificates& Certificates()
{
    static const TestCertificates certificates = [] {
        // Static, because the returned paths point into the folder and are used long after this
        // lambda has returned.
        static TempFolder folder;
        TestCertificates made;
        auto ca = CTestCa::Create("HTTP tests CA");
        PemPair server, wrongHost, selfSigned;
        // The last pair has the same names as the first, so only its issuer can make a client
        // refuse it. A failure aborts, as the returned reference cannot report one.
        if (!ca || !ca->IssueServerCertificate({"localhost"}, {"127.0.0.1"}, server) ||
            !ca->IssueServerCertificate({"elsewhere.example"}, {}, wrongHost) ||
            !ca->IssueServerCertificate({"localhost"}, {"127.0.0.1"}, selfSigned, true))
            std::abort();
        auto write = [&](const char* name, const std::string& text, bool isPrivate) {
            const std::string path = (folder.Path() / name).string();
            if (!WritePemFile(path, text, isPrivate))
                std::abort();
            return path;
        };
        made.caFile = write("ca.pem", ca->CertificatePem(), false);
        made.serverCert = write("server.pem", server.certificate, false);
        made.serverKey = write("server.key", server.privateKey, true);
        made.wrongHostCert = write("wrong.pem", wrongHost.certificate, false);
        made.wrongHostKey = write("wrong.key", wrongHost.privateKey, true);
        made.selfSignedCert = write("self.pem", selfSigned.certificate, false);
        made.selfSignedKey = write("self.key", selfSigned.privateKey, true);
        return made;
    }();
    return certificates;
}

TrustingInstallation::TrustingInstallation(bool trustTestCa)
{
    folder_.Write("nuvella-connect", "program");
    std::filesystem::create_directories(folder_.Path() / "data");
    // Certificates is called only when the authority is to be trusted; otherwise settings.ini
    // exists but is empty.
    folder_.Write("settings.ini", trustTestCa ? "caBundle=" + Certificates().caFile + "\n" : "");
    SetExePathForTesting(folder_.Wide() + u"/nuvella-connect");
}

TrustingInstallation::~TrustingInstallation()
{
    SetExePathForTesting({});
}

std::u16string TrustingInstallation::File(const std::string& relative) const
{
    return folder_.Wide() + u"/" + FromUtf8(relative);
}
