#include "http/http_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/paths.h"
#include "base/settings.h"
#include "base/text.h"
#include "http/server_date.h"
#include "platform/codepage.h"
#include "platform/inet_request.h"
#include "platform/protect_memory.h"
#include "platform/write_all.h"

// What one request's worker and the manager share. The lock guards all of
// it; the worker publishes its results together with the final state.
struct CREZOraHttpMgr::Shared {
    std::mutex lock;
    std::condition_variable ended;
    // Starts as the request's kind and doubles as the stop signal: the manager overwrites it with
    // kCancelMark. The worker takes the real kind from its job, which does not change.
    int32_t kind = kProbe;
    int32_t state = kStarted;
    bool workerEnded = false;
    Result result;
};

namespace {

const char kUserAgent[] = "RIZIR_HTTPMGR";
constexpr size_t kPieceSize = 1024;

std::mutex hooksLock;
HttpWorkerHooks workerHooks;

// The worker's own copies of all it needs, so that it never reads the manager, which may be gone
// before the worker ends.
struct WorkerJob {
    int32_t startKind = 0;
    DateStamp threshold = 0;
    uint64_t maxBodyBytes = 0;
    std::u16string outputFile;
    SecretText body;
    HttpWorkerHooks hooks;
};

// The worker polls this between its steps to learn of a cancel.
int32_t ReadKind(CREZOraHttpMgr::Shared& shared)
{
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.kind;
}

// The output file, always made anew: an old file of that name is removed
// first, so that a worker given up earlier can never write into the new one.
int CreateOutputFile(const std::u16string& path)
{
    const std::string name = ToUtf8(path);
    unlink(name.c_str());
    // Answers and downloads stay private until the program installs them.
    return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Closes the descriptor on every way out of RunRequest. Never created, it stays at -1, which
// RunRequest takes as the sign to keep the body in memory.
class OutputFile {
public:
    ~OutputFile() { Close(); }
    bool Create(const std::u16string& path)
    {
        fd_ = CreateOutputFile(path);
        return fd_ >= 0;
    }
    bool IsOpen() const { return fd_ >= 0; }
    bool Write(const char* data, size_t size) { return WriteAll(fd_, data, size); }
    void FlushAndClose()
    {
        // Pushes the data to the disk before the request can be reported as succeeded.
        if (fd_ >= 0)
            fdatasync(fd_);
        Close();
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        // Back to -1, so that the destructor does not close a number that may by then belong to
        // another file.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// An abort outranks the transfer's own text. RequestOutcome compares against the word "cancelled",
// so the two must change together.
std::string TransferFailure(const CInetRequest& request)
{
    if (request.IsAborted())
        return "cancelled";
    const std::string text = request.FailureText();
    return text.empty() ? "no answer" : text;
}

// The request itself. Fills `result` as it goes; true for success.
bool RunRequest(CREZOraHttpMgr::Shared& shared, CInetRequest& request, const WorkerJob& job,
                CREZOraHttpMgr::Result& result)
{
    SecretUtf8 body;
    if (job.startKind == CREZOraHttpMgr::kPost)
        body = ToAnsiSecret(job.body);
    if (ReadKind(shared) == CREZOraHttpMgr::kCancelMark)
        return false;
    if (!request.Send(std::move(body))) {
        result.failure = TransferFailure(request);
        return false;
    }
    uint32_t status = 0;
    if (!request.QueryStatusCode(status))
        return false;
    result.statusCode = status;
    // Only 200 counts as success. The address is kept for the log, which names the host a redirect
    // pointed to.
    if (status != 200) {
        request.QueryHeader("Location", result.location);
        return false;
    }
    if (ReadKind(shared) == CREZOraHttpMgr::kCancelMark)
        return false;
    if (job.startKind == CREZOraHttpMgr::kProbe) {
        result.reached = true;
        return true;
    }
    // The server's date is read whenever a body may follow, so that a
    // first download (no threshold yet) still learns the date to keep.
    std::string lastModified;
    request.QueryHeader("Last-Modified", lastModified);
    result.lastModified = ParseHttpDate(FromAnsi(lastModified));
    // With a threshold of 100, a date of 100 ends here as a success without a body, while 101 goes
    // on to the download. An unreadable date (-1) also goes on. This stands before the output file
    // is created, because creating it removes the old file that is still current.
    if (job.threshold > 0 && result.lastModified >= 0 && result.lastModified <= job.threshold)
        return true;

    OutputFile file;
    if (!job.outputFile.empty() && !file.Create(job.outputFile)) {
        result.failure = "the output file cannot be created";
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.state = CREZOraHttpMgr::kReceiving;
    }
    char piece[kPieceSize];
    uint64_t received = 0;
    for (;;) {
        // Checked before each read, so a cancelled worker takes in at most one more piece of 1024
        // bytes.
        if (ReadKind(shared) == CREZOraHttpMgr::kCancelMark)
            return false;
        const long count = request.Read(piece, sizeof piece);
        if (count < 0) {
            result.failure = TransferFailure(request);
            return false;
        }
        received += uint64_t(count);
        result.bytesReceived = received;
        // Counted before the piece is stored, so the piece that crosses the limit is not written.
        // With a limit of 2000, 1024 + 976 bytes pass and 1024 + 1024 fail.
        if (job.maxBodyBytes > 0 && received > job.maxBodyBytes) {
            result.failure = "answer over the limit of " + std::to_string(job.maxBodyBytes) + " bytes";
            file.Close();
            if (!job.outputFile.empty())
                unlink(ToUtf8(job.outputFile).c_str());
            return false;
        }
        // A count of 0 is the end of the body.
        if (count == 0) {
            file.FlushAndClose();
            return true;
        }
        if (file.IsOpen()) {
            if (!file.Write(piece, size_t(count))) {
                result.failure = "the output file cannot be written";
                return false;
            }
        } else {
            // The data, then two zero bytes that the length leaves out.
            auto& buffer = result.buffer;
            // Cuts off the two zero bytes of the previous round before appending. A first piece of
            // 1024 bytes leaves a buffer of 1026; a second of 10 shrinks it to 1024, then grows it
            // to 1036 with a length of 1034.
            buffer.resize(result.length);
            buffer.insert(buffer.end(), piece, piece + count);
            buffer.push_back(0);
            buffer.push_back(0);
            result.length += uint32_t(count);
        }
    }
}

void RunWorker(std::shared_ptr<CREZOraHttpMgr::Shared> shared, std::shared_ptr<CInetRequest> request, WorkerJob job)
{
    if (job.hooks.atStart)
        job.hooks.atStart();
    CREZOraHttpMgr::Result result;
    bool succeeded = false;
    try {
        succeeded = RunRequest(*shared, *request, job, result);
    } catch (...) {
        // Out of memory or any other fault: the request failed.
        succeeded = false;
    }
    // The body's copies are wiped before anyone can see the request end.
    request->Finish();
    request.reset();
    ReleaseSecretString(job.body);
    if (job.hooks.beforeFinish)
        job.hooks.beforeFinish();
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->result = std::move(result);
        shared->state = succeeded ? CREZOraHttpMgr::kSucceeded : CREZOraHttpMgr::kFailed;
        shared->workerEnded = true;
    }
    shared->ended.notify_all();
    if (job.hooks.atEnd)
        job.hooks.atEnd();
}

// The extra certificate file named by the installation's settings; a
// relative name lies in the program folder.
std::string ExtraCaFile()
{
    const auto setting = ReadSetting("caBundle");
    if (!setting || setting->empty())
        return {};
    if ((*setting)[0] == '/')
        return *setting;
    return ToUtf8(GetExeFolder()) + "/" + *setting;
}

}  // namespace

void SetHttpWorkerHooksForTesting(HttpWorkerHooks hooks)
{
    std::lock_guard<std::mutex> guard(hooksLock);
    workerHooks = std::move(hooks);
}

CREZOraHttpMgr::CREZOraHttpMgr() = default;

// Kill comes first because Close lets go of the worker without setting the cancel mark.
CREZOraHttpMgr::~CREZOraHttpMgr()
{
    Kill();
    Close();
}

bool CREZOraHttpMgr::Connect(const HttpTarget& target, uint32_t extraFlags)
{
    internet_ = CInetSession::Open({kUserAgent, ExtraCaFile()});
    if (!internet_)
        return false;
    // Port 0 becomes 80 for plain HTTP and 443 for any other scheme value.
    const int port = target.port != 0 ? target.port : (target.scheme == HttpTarget::kHttp ? 80 : 443);
    connection_ = CInetConnection::Open(internet_, ToUtf8(target.host), port);
    if (!connection_) {
        Close();
        return false;
    }
    target_ = target;
    requestFlags_ = extraFlags;
    result_.statusCode = 0;
    return true;
}

bool CREZOraHttpMgr::Probe()
{
    return StartRequest(kProbe, {}, {});
}

bool CREZOraHttpMgr::Get(const std::u16string& outputFile)
{
    return StartRequest(kGet, outputFile, {});
}

bool CREZOraHttpMgr::Post(const std::u16string& outputFile, std::u16string_view body)
{
    return StartRequest(kPost, outputFile, body);
}

bool CREZOraHttpMgr::StartRequest(int32_t kind, const std::u16string& outputFile, std::u16string_view body)
{
    // A worker that has ended but was not yet released does not block a new request; its results
    // are dropped below.
    if (worker_) {
        std::unique_lock<std::mutex> guard(worker_->lock);
        if (!worker_->workerEnded)
            return false;  // one request at a time
        // ReleaseWorker takes this same lock, which is not recursive, and may destroy it with the
        // shared block, so it must be free by then.
        guard.unlock();
        ReleaseWorker();
    }
    result_.buffer.clear();
    result_.buffer.shrink_to_fit();
    result_.length = 0;
    kind_ = kind;
    outputFile_ = outputFile;
    requestFlags_ |= kInetFlagReload | kInetFlagNoCacheWrite;
    if (target_.scheme == HttpTarget::kHttps)
        requestFlags_ |= kInetFlagSecure;
    if (!connection_)
        return false;
    // Opened on the caller's thread and shared with the worker, so that Wait, Kill and Close can
    // abort it while the worker is blocked in it.
    auto request =
        CInetRequest::Open(*connection_, kind == kPost ? "POST" : "GET", ToUtf8(target_.path), requestFlags_);
    if (!request)
        return false;
    if (kind == kPost && !request->AddHeader("Content-Type: application/x-www-form-urlencoded"))
        return false;

    WorkerJob job;
    job.startKind = kind;
    job.threshold = target_.notModifiedThreshold;
    job.maxBodyBytes = target_.maxBodyBytes;
    job.outputFile = outputFile_;
    job.body.assign(body.begin(), body.end());
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        // A copy, so that replacing the hooks later does not affect this worker.
        job.hooks = workerHooks;
    }
    // A new block for each request: an abandoned worker keeps writing to its old one and cannot
    // disturb this request.
    auto shared = std::make_shared<Shared>();
    shared->kind = kind;
    shared->state = kStarted;
    // A fresh result for this request: status, reached and date start over.
    result_ = Result{};
    state_ = kStarted;
    // Starting a thread can throw. The request and worker members are set only afterwards, so a
    // failed start leaves no worker held.
    try {
        std::thread(RunWorker, shared, request, std::move(job)).detach();
    } catch (...) {
        return false;
    }
    request_ = std::move(request);
    worker_ = std::move(shared);
    return true;
}

int CREZOraHttpMgr::GetState() const
{
    // Without a worker this is the state ReleaseWorker saved, so the outcome outlives Close. After
    // Kill it can stay at 0 or 2.
    if (!worker_)
        return state_;
    std::lock_guard<std::mutex> guard(worker_->lock);
    return worker_->state;
}

bool CREZOraHttpMgr::Wait(unsigned milliseconds)
{
    if (!worker_)
        return true;
    const std::shared_ptr<Shared> shared = worker_;
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        ended = shared->workerEnded;
        if (!ended)
            shared->kind = kCancelMark;
    }
    if (!ended) {
        // Closing the request cuts a blocked send or read short.
        if (request_) {
            request_->Abort();
            request_.reset();
        }
        std::unique_lock<std::mutex> guard(shared->lock);
        ended =
            shared->ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return shared->workerEnded; });
    }
    if (!ended)
        return false;
    ReleaseWorker();
    return true;
}

void CREZOraHttpMgr::Kill()
{
    if (!worker_)
        return;
    // Let go first, so that nothing the worker does from here on is seen;
    // then tell it to stop at its next step.
    const std::shared_ptr<Shared> shared = worker_;
    ReleaseWorker();
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->workerEnded)
            shared->kind = kCancelMark;
    }
    // Null when an earlier Wait has already aborted and dropped the request.
    if (request_)
        request_->Abort();
}

bool CREZOraHttpMgr::IsRunning() const
{
    // A killed worker may leave the state at 0 or 2, so the state alone does not tell; a worker
    // must also be attached.
    const int state = GetState();
    return worker_ && state != kSucceeded && state != kFailed;
}

// Takes over the worker's results before closing, which keeps the getters usable afterwards. The
// request goes before the connection, and the connection before the session it was opened from.
void CREZOraHttpMgr::Close()
{
    ReleaseWorker();
    if (request_) {
        request_->Abort();
        request_.reset();
    }
    connection_.reset();
    internet_.reset();
}

void CREZOraHttpMgr::ReleaseWorker()
{
    if (!worker_)
        return;
    {
        std::lock_guard<std::mutex> guard(worker_->lock);
        kind_ = worker_->kind;
        // For a worker given up early, result_ keeps the blank values StartRequest set: status 0
        // and no failure text.
        state_ = worker_->state;
        // Before the final state the worker has published nothing yet.
        if (worker_->state == kSucceeded || worker_->state == kFailed)
            result_ = std::move(worker_->result);
    }
    worker_.reset();
}

// Reads one field under the worker's lock, or from result_ once the worker is released. While the
// request runs the shared result is still blank, because the worker fills a private one.
template <typename Value>
Value CREZOraHttpMgr::ReadResult(Value (*read)(const Result&)) const
{
    if (!worker_)
        return read(result_);
    std::lock_guard<std::mutex> guard(worker_->lock);
    return read(worker_->result);
}

const char* CREZOraHttpMgr::GetResponseData() const
{
    // The pointer leads into the kept buffer. Releasing the worker moves that buffer without
    // copying it, but starting another request frees it.
    return ReadResult<const char*>([](const Result& r) { return r.length > 0 ? r.buffer.data() : nullptr; });
}

uint32_t CREZOraHttpMgr::GetResponseLength() const
{
    return ReadResult<uint32_t>([](const Result& r) { return r.length; });
}

bool CREZOraHttpMgr::WasReached() const
{
    return ReadResult<bool>([](const Result& r) { return r.reached; });
}

DateStamp CREZOraHttpMgr::GetLastModified() const
{
    return ReadResult<DateStamp>([](const Result& r) { return r.lastModified; });
}

uint32_t CREZOraHttpMgr::GetStatusCode() const
{
    return ReadResult<uint32_t>([](const Result& r) { return r.statusCode; });
}

std::string CREZOraHttpMgr::GetFailureText() const
{
    return ReadResult<std::string>([](const Result& r) { return r.failure; });
}

std::string CREZOraHttpMgr::GetLocation() const
{
    return ReadResult<std::string>([](const Result& r) { return r.location; });
}

uint64_t CREZOraHttpMgr::GetBytesReceived() const
{
    return ReadResult<uint64_t>([](const Result& r) { return r.bytesReceived; });
}
