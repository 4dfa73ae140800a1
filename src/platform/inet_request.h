#pragma once
// HTTP and HTTPS exchanges over libcurl, one blocking step at a time: send
// and wait for the response headers, then read the body piece by piece.
// Proxies come from the system's settings (the usual proxy variables);
// certificates and host names are always checked; nothing is cached.
// A request is used by one thread at a time; only Abort may be called from
// another thread, and it cuts a blocked Send or Read short at once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/protect_memory.h"

// Request flags (their values are those of the platform the system was
// first written for).
constexpr uint32_t kInetFlagNoAutoRedirect = 0x00200000;
constexpr uint32_t kInetFlagSecure = 0x00800000;
constexpr uint32_t kInetFlagNoCacheWrite = 0x04000000;
constexpr uint32_t kInetFlagReload = 0x80000000;

struct InetSessionSettings {
    std::string userAgent;
    // A PEM file of certificates trusted besides the system's; empty = none.
    std::string extraCaFile;
};

// The internet handle: what every request of one session shares.
class CInetSession {
public:
    // None when the HTTP library cannot be started.
    static std::shared_ptr<const CInetSession> Open(const InetSessionSettings& settings);

    const std::string& UserAgent() const { return userAgent_; }
    // The system's trusted certificates followed by the extra ones; empty
    // when no extra file is named or it cannot be read.
    const std::string& CaBundle() const { return caBundle_; }

private:
    std::string userAgent_;
    std::string caBundle_;
};

// A host and port that requests go to.
class CInetConnection {
public:
    // None for an empty host, a port outside 1..65535, or a host that holds
    // characters that would change the meaning of the address.
    static std::shared_ptr<const CInetConnection> Open(std::shared_ptr<const CInetSession> session,
                                                       const std::string& host, int port);

    const CInetSession& Session() const { return *session_; }
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }

private:
    std::shared_ptr<const CInetSession> session_;
    std::string host_;
    int port_ = 0;
};

class CInetRequest {
public:
    // verb "GET" or "POST"; object: the path with its query, without the
    // leading "/" (characters not allowed in an address are escaped).
    // None when the address cannot be formed.
    static std::shared_ptr<CInetRequest> Open(const CInetConnection& connection, const std::string& verb,
                                              const std::string& object, uint32_t flags);
    ~CInetRequest();
    CInetRequest(const CInetRequest&) = delete;
    CInetRequest& operator=(const CInetRequest&) = delete;

    // One header line without its line end.
    bool AddHeader(std::string_view line);
    // Sends the request (the body only for POST) and returns once the final
    // response's headers are in. False on any failure or after Abort. The
    // library reads the body from the request's own buffer, which Finish or
    // the destructor wipes: it may hold a password.
    bool Send(SecretUtf8 body);
    // The final response's status; false when there is none.
    bool QueryStatusCode(uint32_t& code) const;
    // The value of the final response's header (name compared without
    // regard to case); false and empty when it is missing.
    bool QueryHeader(std::string_view name, std::string& value) const;
    // Up to `size` bytes of the body: the count read, 0 at the end of the
    // body, -1 when the transfer failed or was aborted.
    long Read(char* buffer, size_t size);
    // Safe from any thread: Send and Read fail from now on, at once.
    void Abort();
    // By the thread that runs the request, when it is done with it: the
    // library lets go of the request and the body is wiped. Send and Read
    // fail from then on.
    void Finish();
    bool IsAborted() const { return aborted_.load(); }
    // Why the transfer failed, in the library's words ("SSL certificate
    // problem: ..."); empty when it did not fail.
    std::string FailureText() const;

private:
    CInetRequest();
    template <typename Done>
    void RunUntil(Done done);
    void CollectFinished();
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, int64_t, int64_t, int64_t, int64_t);

    void* easy_ = nullptr;
    void* multi_ = nullptr;
    void* headerList_ = nullptr;
    bool isPost_ = false;
    bool followRedirects_ = false;
    bool sent_ = false;
    // The easy handle is in the multi handle: sent and not yet finished.
    bool inTransfer_ = false;
    SecretUtf8 postBody_;
    std::atomic<bool> aborted_{false};

    // Filled by the library's callbacks on the thread that runs the request.
    bool headersDone_ = false;
    bool transferDone_ = false;
    int transferResult_ = 0;
    char errorText_[256] = {};
    bool locationSeen_ = false;
    uint32_t statusCode_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string pending_;
    size_t pendingOffset_ = 0;
};
