#include "platform/inet_request.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/curl_library.h"

namespace {

bool StartLibrary()
{
    return LoadCurlLibrary() != nullptr;
}

// The library, once StartLibrary has held: every request and session comes after.
const CurlLibrary& Curl()
{
    return *LoadCurlLibrary();
}

bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file counts as read, so callers that need content must test the text as well.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The system's certificate file as the library would use it.
std::string SystemCaFile()
{
    std::string path;
    if (CURL* probe = Curl().easy_init()) {
        char* info = nullptr;
        if (Curl().easy_getinfo(probe, CURLINFO_CAINFO, &info) == CURLE_OK && info)
            path = info;
        Curl().easy_cleanup(probe);
    }
    return path;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale, which suits the ASCII names of HTTP headers.
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Also takes off the line end, so the blank line that closes a header block becomes empty
    // text.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Host names, IPv4 addresses and bracketed IPv6 addresses; never anything
// that would move the rest of the address into user info, path or query.
bool IsUsableHost(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return host.size() > 2 && host.back() == ']' &&
               host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
    for (unsigned char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c >= 0x80;
        if (!plain)
            return false;
    }
    return true;
}

// Spaces, control characters, non-ASCII bytes and the characters that may
// not stand in an address are percent-escaped; escapes already present stay.
// "#" is one of them: the request has no fragment, and a "#" would cut the
// query short on the way.
std::string EscapeObject(std::string_view object)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(object.size());
    for (unsigned char c : object) {
        // The range test comes first because strchr would also match a NUL byte. "a b#c" becomes
        // "a%20b%23c"; "%" is not in the list, so "%20" stays as it is.
        if (c <= 0x20 || c >= 0x7f || std::strchr("\"#<>\\^`{|}", c) != nullptr) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        } else {
            escaped += char(c);
        }
    }
    return escaped;
}

}  // namespace

std::shared_ptr<const CInetSession> CInetSession::Open(const InetSessionSettings& settings)
{
    if (!StartLibrary())
        return nullptr;
    auto session = std::make_shared<CInetSession>();
    session->userAgent_ = settings.userAgent;
    std::string extra;
    // Without a readable, non-empty extra file the bundle stays empty, and requests keep the
    // library's own certificate settings.
    if (!settings.extraCaFile.empty() && ReadFileText(settings.extraCaFile, extra) && !extra.empty()) {
        std::string system;
        const std::string systemFile = SystemCaFile();
        if (!systemFile.empty())
            ReadFileText(systemFile, system);
        // The bundle takes the place of the default file, so the system's certificates are put in
        // front of the extra ones. The line break separates them if the first file ends without
        // one.
        session->caBundle_ = system + "\n" + extra;
    }
    return session;
}

// Contacts nothing: it only checks and stores where requests will go. The host is tested after the
// brackets are added, so a bare IPv6 address passes and other text with a colon fails.
std::shared_ptr<const CInetConnection> CInetConnection::Open(std::shared_ptr<const CInetSession> session,
                                                             const std::string& host, int port)
{
    if (!session || port <= 0 || port > 65535)
        return nullptr;
    std::string usable = host;
    // A bare IPv6 address is written in brackets.
    if (usable.find(':') != std::string::npos && usable.front() != '[')
        usable = "[" + usable + "]";
    if (!IsUsableHost(usable))
        return nullptr;
    auto connection = std::make_shared<CInetConnection>();
    // Shared ownership keeps the session alive for as long as the connection.
    connection->session_ = std::move(session);
    connection->host_ = usable;
    connection->port_ = port;
    return connection;
}

CInetRequest::CInetRequest() = default;

std::shared_ptr<CInetRequest> CInetRequest::Open(const CInetConnection& connection, const std::string& verb,
                                                 const std::string& object, uint32_t flags)
{
    if (!StartLibrary())
        return nullptr;
    const bool secure = (flags & kInetFlagSecure) != 0;
    const std::string url = std::string(secure ? "https://" : "http://") + connection.Host() + ":" +
                            std::to_string(connection.Port()) + "/" + EscapeObject(object);
    CURLU* parsed = Curl().url();
    if (!parsed)
        return nullptr;
    const CURLUcode parseResult = Curl().url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    Curl().url_cleanup(parsed);
    if (parseResult != CURLUE_OK)
        return nullptr;

    std::shared_ptr<CInetRequest> request(new CInetRequest());
    CURL* easy = Curl().easy_init();
    CURLM* multi = Curl().multi_init();
    request->easy_ = easy;
    request->multi_ = multi;
    if (!easy || !multi)
        return nullptr;

    request->isPost_ = verb == "POST";
    request->followRedirects_ = (flags & kInetFlagNoAutoRedirect) == 0;
    const CInetSession& session = connection.Session();
    bool ok = Curl().easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // A secure request never continues over plain http.
    ok = ok && Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request->followRedirects_ ? 1L : 0L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    if (!session.UserAgent().empty())
        ok = ok && Curl().easy_setopt(easy, CURLOPT_USERAGENT, session.UserAgent().c_str()) == CURLE_OK;
    if (!session.CaBundle().empty()) {
        curl_blob blob{const_cast<char*>(session.CaBundle().data()), session.CaBundle().size(), CURL_BLOB_COPY};
        ok = ok && Curl().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
    }
#if LIBCURL_VERSION_NUM >= 0x075700
    // Do not wait for a name lookup that hangs when the request is dropped.
    Curl().easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    ok = ok && Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CInetRequest::OnHeader) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_HEADERDATA, request.get()) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CInetRequest::OnBody) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get()) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CInetRequest::OnProgress) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, request.get()) == CURLE_OK;
    ok = ok && Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    static_assert(sizeof request->errorText_ >= CURL_ERROR_SIZE);
    ok = ok && Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorText_) == CURLE_OK;
    if (request->isPost_)
        ok = ok && Curl().easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
    else if (verb == "GET")
        ok = ok && Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    else
        ok = ok && Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str()) == CURLE_OK;
    if (!ok)
        return nullptr;

    // No "Expect: 100-continue" round trip; caches on the way are bypassed.
    ok = request->AddHeader("Expect:");
    if (flags & kInetFlagReload)
        ok = ok && request->AddHeader("Cache-Control: no-cache") && request->AddHeader("Pragma: no-cache");
    return ok ? request : nullptr;
}

CInetRequest::~CInetRequest()
{
    Finish();
    if (easy_)
        Curl().easy_cleanup(static_cast<CURL*>(easy_));
    if (multi_)
        Curl().multi_cleanup(static_cast<CURLM*>(multi_));
    if (headerList_)
        Curl().slist_free_all(static_cast<curl_slist*>(headerList_));
}

bool CInetRequest::AddHeader(std::string_view line)
{
    if (sent_ || line.find_first_of("\r\n") != std::string_view::npos)
        return false;
    curl_slist* list = Curl().slist_append(static_cast<curl_slist*>(headerList_), std::string(line).c_str());
    if (!list)
        return false;
    headerList_ = list;
    return true;
}

bool CInetRequest::Send(SecretUtf8 body)
{
    postBody_ = std::move(body);
    if (sent_ || aborted_)
        return false;
    CURL* easy = static_cast<CURL*>(easy_);
    if (headerList_ && Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_) != CURLE_OK)
        return false;
    // Handed over without a copy among the library's options.
    if (isPost_) {
        if (Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody_.size())) != CURLE_OK ||
            Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_.c_str()) != CURLE_OK)
            return false;
    }
    if (Curl().multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK)
        return false;
    sent_ = true;
    inTransfer_ = true;
    RunUntil([this] { return headersDone_; });
    if (!headersDone_ && transferDone_ && transferResult_ == CURLE_OK) {
        // A complete answer whose headers were not taken as final, such as
        // a redirect that is not followed.
        long code = 0;
        if (Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0) {
            statusCode_ = uint32_t(code);
            headersDone_ = true;
        }
    }
    return headersDone_ && !aborted_;
}

bool CInetRequest::QueryStatusCode(uint32_t& code) const
{
    if (!headersDone_ || statusCode_ == 0)
        return false;
    code = statusCode_;
    return true;
}

bool CInetRequest::QueryHeader(std::string_view name, std::string& value) const
{
    value.clear();
    // The first match wins, and the list holds only the headers of the latest response, not those
    // of redirects before it.
    for (const auto& [headerName, headerValue] : headers_) {
        if (EqualsNoCaseAscii(headerName, name)) {
            value = headerValue;
            return true;
        }
    }
    return false;
}

// Returns the bytes copied, 0 at the end of a complete body, and -1 after a failure, an abort or a
// call before the headers. The size must be above 0, since 0 reads as the end.
long CInetRequest::Read(char* buffer, size_t size)
{
    if (!sent_ || !headersDone_)
        return -1;
    for (;;) {
        if (aborted_)
            return -1;
        // Waiting bytes go out before the result is looked at, so what came in ahead of a failure
        // is still delivered. With 5000 waiting and room for 4096, two calls return 4096 and 904.
        if (pendingOffset_ < pending_.size()) {
            const size_t count = std::min(size, pending_.size() - pendingOffset_);
            std::memcpy(buffer, pending_.data() + pendingOffset_, count);
            pendingOffset_ += count;
            if (pendingOffset_ == pending_.size()) {
                // Must be emptied here: RunUntil below waits for pending_ to be non-empty, and
                // used-up bytes would end that wait at once.
                pending_.clear();
                pendingOffset_ = 0;
            }
            return long(count);
        }
        if (transferDone_)
            return transferResult_ == CURLE_OK ? 0 : -1;
        RunUntil([this] { return !pending_.empty(); });
    }
}

std::string CInetRequest::FailureText() const
{
    if (!transferDone_ || transferResult_ == CURLE_OK)
        return {};
    if (errorText_[0] != 0)
        return errorText_;
    return Curl().easy_strerror(CURLcode(transferResult_));
}

void CInetRequest::Abort()
{
    aborted_.store(true);
    if (multi_)
        Curl().multi_wakeup(static_cast<CURLM*>(multi_));
}

void CInetRequest::Finish()
{
    if (inTransfer_)
        Curl().multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
    inTransfer_ = false;
    aborted_.store(true);
    ReleaseSecretString(postBody_);
}

template <typename Done>
void CInetRequest::RunUntil(Done done)
{
    CURLM* multi = static_cast<CURLM*>(multi_);
    while (!aborted_ && !transferDone_ && !done()) {
        int running = 0;
        if (Curl().multi_perform(multi, &running) != CURLM_OK) {
            transferDone_ = true;
            transferResult_ = CURLE_FAILED_INIT;
            break;
        }
        CollectFinished();
        if (aborted_ || transferDone_ || done())
            break;
        Curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

void CInetRequest::CollectFinished()
{
    int left = 0;
    while (CURLMsg* message = Curl().multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (message->msg == CURLMSG_DONE) {
            transferDone_ = true;
            transferResult_ = message->data.result;
        }
    }
}

size_t CInetRequest::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CInetRequest*>(self);
    const size_t total = size * count;
    if (request->aborted_)
        return 0;
    if (request->headersDone_)
        return total;  // trailers
    const std::string_view line(data, total);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new response begins: an interim answer or a redirect came before.
        request->headers_.clear();
        request->locationSeen_ = false;
        return total;
    }
    if (Trim(line).empty()) {
        long code = 0;
        Curl().easy_getinfo(static_cast<CURL*>(request->easy_), CURLINFO_RESPONSE_CODE, &code);
        const bool interim = code >= 100 && code < 200;
        const bool followed =
            request->followRedirects_ && code >= 300 && code < 400 && code != 304 && request->locationSeen_;
        if (!interim && !followed) {
            request->statusCode_ = uint32_t(code);
            request->headersDone_ = true;
        }
        return total;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view name = Trim(line.substr(0, colon));
        request->headers_.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
        if (EqualsNoCaseAscii(name, "Location"))
            request->locationSeen_ = true;
    }
    return total;
}

size_t CInetRequest::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<CInetRequest*>(self);
    if (request->aborted_)
        return 0;
    if (!request->headersDone_) {
        // Body data means the headers before it were the final ones.
        long code = 0;
        Curl().easy_getinfo(static_cast<CURL*>(request->easy_), CURLINFO_RESPONSE_CODE, &code);
        request->statusCode_ = uint32_t(code);
        request->headersDone_ = true;
    }
    request->pending_.append(data, size * count);
    return size * count;
}

int CInetRequest::OnProgress(void* self, int64_t, int64_t, int64_t, int64_t)
{
    // A non-zero result ends the transfer. The library also calls this while no data moves, so an
    // abort works when neither a header nor a body arrives.
    return static_cast<CInetRequest*>(self)->aborted_ ? 1 : 0;
}
