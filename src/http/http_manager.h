#pragma once
// The one-request-at-a-time HTTP manager. The caller connects to a target,
// starts a probe, a download or a form post, and the request runs on a
// worker thread of its own while the caller polls the state.
//
// No thread is ever killed: a worker that does not stop when asked is
// abandoned. It holds only state shared with it for this one request, so it
// can never change the manager, touch a destroyed manager or leave the
// manager's lock held.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_target.h"

class CInetSession;
class CInetConnection;
class CInetRequest;

// Extra flag of Connect: a redirect answer ends the request with its own
// status (and so fails it).
constexpr uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;

class CREZOraHttpMgr {
public:
    enum Kind : int32_t { kProbe = 0, kGet = 1, kPost = 2, kCancelMark = 3 };
    enum State : int32_t { kStarted = 0, kReceiving = 2, kSucceeded = 3, kFailed = 4 };

    CREZOraHttpMgr();
    // Abandons a worker that still runs, then closes everything.
    ~CREZOraHttpMgr();
    CREZOraHttpMgr(const CREZOraHttpMgr&) = delete;
    CREZOraHttpMgr& operator=(const CREZOraHttpMgr&) = delete;

    // Opens the session and the connection for the target (port 0 means the
    // scheme's default) and keeps a copy of it. extraFlags: 0 or
    // INTERNET_FLAG_NO_AUTO_REDIRECT. False leaves everything closed.
    bool Connect(const HttpTarget& target, uint32_t extraFlags);

    // Start a request on a worker; false when it could not be started (also
    // while an earlier worker still runs). The body goes to the output file,
    // created anew, or to memory when the path is empty.
    bool Probe();
    bool Get(const std::u16string& outputFile);
    // The body is sent as form data in the ANSI code page. It may hold a
    // password: every copy the request makes of it is wiped when it ends.
    bool Post(const std::u16string& outputFile, std::u16string_view body);

    // 0 started, 2 receiving the body, 3 succeeded, 4 failed.
    int GetState() const;
    // A request was started and has not ended yet.
    bool IsRunning() const;
    // A request was started and is still held: Close, Wait or Kill has not
    // let go of it yet, so its outcome is still to be taken.
    bool HoldsRequest() const { return worker_ != nullptr; }
    // Asks a running worker to stop and waits for it up to the given time.
    // True when no worker runs any more.
    bool Wait(unsigned milliseconds);
    // Gives up a worker that still runs; its state stays as last seen.
    void Kill();
    // Releases the worker and closes the request, connection and session.
    void Close();

    // Read these after state 3 or 4, or after Wait returned true or Kill.
    // The memory body is followed by two zero bytes that the length leaves
    // out; none when no body was kept in memory.
    const char* GetResponseData() const;
    uint32_t GetResponseLength() const;
    bool WasReached() const;
    // The response's Last-Modified date (-1 when missing or unreadable); read
    // by every get or post that reaches the body. 0 when it was not read.
    DateStamp GetLastModified() const;
    uint32_t GetStatusCode() const;
    // Why a failed request failed, for the journal: the transfer's error
    // text, "cancelled", or the limit an answer went over; empty otherwise.
    std::string GetFailureText() const;
    // The Location header of an answer that was not 200 (a redirect not
    // followed); empty without one.
    std::string GetLocation() const;
    // Bytes of the body received.
    uint64_t GetBytesReceived() const;

    struct Result {
        std::vector<char> buffer;
        uint32_t length = 0;
        uint32_t statusCode = 0;
        bool reached = false;
        DateStamp lastModified = 0;
        std::string failure;
        std::string location;
        uint64_t bytesReceived = 0;
    };
    struct Shared;

private:
    bool StartRequest(int32_t kind, const std::u16string& outputFile, std::u16string_view body);
    // Takes the worker's state and results and lets go of the worker.
    void ReleaseWorker();
    // A result field, from the worker's shared state while one is attached.
    template <typename Value>
    Value ReadResult(Value (*read)(const Result&)) const;

    std::shared_ptr<const CInetSession> internet_;
    std::shared_ptr<const CInetConnection> connection_;
    std::shared_ptr<CInetRequest> request_;
    HttpTarget target_;
    std::shared_ptr<Shared> worker_;
    uint32_t requestFlags_ = 0;
    Result result_;
    std::u16string outputFile_;
    int32_t kind_ = kProbe;
    int32_t state_ = kStarted;
};

// Tests only: run on every worker started from now on: at its start, after
// the request has ended but before its final state is set, and as its very
// last step. Used to hold a worker that will not stop.
struct HttpWorkerHooks {
    std::function<void()> atStart;
    std::function<void()> beforeFinish;
    std::function<void()> atEnd;
};
void SetHttpWorkerHooksForTesting(HttpWorkerHooks hooks);
