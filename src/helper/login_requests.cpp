#include "helper/login_requests.h"

#include <chrono>
#include <thread>

#include "base/secret_text.h"
#include "base/step_log.h"
#include "base/text.h"
#include "http/http_manager.h"
#include "http/http_target.h"
#include "http/request_log.h"
#include "platform/protect_memory.h"
#include "session/answer_file.h"
#include "session/sso_response.h"

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(100);
// The request's own time-outs end it well before this.
constexpr auto kLongestAnswer = std::chrono::seconds(60);
constexpr unsigned kStopWaitMs = 3000;

bool Ended(int state)
{
    return state == CREZOraHttpMgr::kSucceeded || state == CREZOraHttpMgr::kFailed;
}

// The answer file of one post. It is removed only after the request's
// worker has stopped, so that a late answer can never write it again.
class AnsweredPost {
public:
    AnsweredPost() : answerFile_(CreateAnswerFile()) {}
    ~AnsweredPost()
    {
        // A worker that has not ended within 3 seconds is killed; this wait comes on top of the
        // time WaitForAnswer took.
        if (!manager_.Wait(kStopWaitMs))
            manager_.Kill();
        manager_.Close();
        RemoveAnswerFile(answerFile_);
    }
    AnsweredPost(const AnsweredPost&) = delete;
    AnsweredPost& operator=(const AnsweredPost&) = delete;

    // False when the request could not be made.
    bool Start(const std::u16string& requestUrl, std::u16string& body)
    {
        target_.maxBodyBytes = kMaxLoginAnswerBytes;
        // Each step needs the ones before it, and the first failure skips the rest: without an
        // answer file nothing is sent.
        const bool started = !answerFile_.empty() && target_.ParseTarget(requestUrl) &&
                             manager_.Connect(target_, INTERNET_FLAG_NO_AUTO_REDIRECT) &&
                             manager_.Post(answerFile_, body);
        // The caller's body is wiped on success and failure alike, so a retry needs a newly
        // expanded one.
        WipeString(body);
        return started;
    }

    // True when the portal answered before the caller gave up.
    bool WaitForAnswer(const StopFlag& stop)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLongestAnswer;
        int state = manager_.GetState();
        // Sleeping between looks means a stop is noticed up to about 100 ms late; with no answer
        // the loop gives up after 60 seconds.
        while (!Ended(state) && !stop && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kLookInterval);
            state = manager_.GetState();
        }
        // The last look decides, so an answer found in it counts even if stop was set during the
        // sleep.
        return state == CREZOraHttpMgr::kSucceeded;
    }

    // The journal's line for the post: its host and the portal's answer,
    // never the body sent or the document received.
    void Tell(LogLevel level, std::string_view mode, const std::string& what, const char* result) const
    {
        std::vector<LogField> fields = RequestFields(manager_, target_);
        fields.push_back({"NVX_MODE", std::string(mode)});
        fields.push_back({"NVX_RESULT", result});
        LogStep(level, "log-in", std::string(mode) + " log-in to " + HostOf(target_) + ": " + what, std::move(fields));
    }

    std::string Outcome() const { return RequestOutcome(manager_, manager_.GetState() == CREZOraHttpMgr::kSucceeded); }

    const std::u16string& AnswerFile() const { return answerFile_; }

private:
    CREZOraHttpMgr manager_;
    HttpTarget target_;
    std::u16string answerFile_;
};

// The post's start and its wait for the portal, told to the journal when
// either fails: Accepted when there is an answer to read.
LoginOutcome PostAndWait(AnsweredPost& post, std::string_view mode, const std::u16string& requestUrl,
                         std::u16string& body, const StopFlag& stop)
{
    if (!post.Start(requestUrl, body)) {
        post.Tell(LogLevel::Error, mode, "the request cannot be made", "not-started");
        return LoginOutcome::NotStarted;
    }
    if (!post.WaitForAnswer(stop)) {
        // A set stop flag is taken as the reason first; otherwise Outcome describes a request that
        // failed or ran out of time.
        post.Tell(LogLevel::Warning, mode, stop ? "given up by the window" : post.Outcome(),
                  stop ? "given-up" : "failed");
        return LoginOutcome::Failed;
    }
    return LoginOutcome::Accepted;
}

}  // namespace

LoginAnswer PostAutomaticLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop)
{
    AnsweredPost post;
    if (const LoginOutcome posted = PostAndWait(post, "automatic", requestUrl, body, stop);
        posted != LoginOutcome::Accepted)
        return LoginAnswer{posted, {}, {}, {}, {}};
    // Accepted so far means just that an answer came; whether the portal agreed is in the
    // document.
    const auto response = ParsePredefinedModeResponse(post.AnswerFile());
    if (!response) {
        post.Tell(LogLevel::Warning, "automatic", "the answer is not a single-sign-on or error document", "not-xml");
        return LoginAnswer{LoginOutcome::Failed, {}, {}, {}, {}};
    }
    LoginAnswer answer;
    // A refusal hands code and message back to the caller, a success only the token.
    if (response->HasError()) {
        answer.outcome = LoginOutcome::ServerRefused;
        answer.code = response->GetCode();
        answer.message = response->GetMessage();
        post.Tell(LogLevel::Warning, "automatic",
                  "refused by the portal: (" + ToUtf8(answer.code) + ") " + ToUtf8(answer.message), "refused");
    } else {
        answer.outcome = LoginOutcome::Accepted;
        answer.token = response->GetToken();
        post.Tell(LogLevel::Info, "automatic", "accepted, " + LogTextOf(SecretKind::Token, answer.token) + " received",
                  "accepted");
    }
    return answer;
}

LoginAnswer PostLinkLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop)
{
    AnsweredPost post;
    if (const LoginOutcome posted = PostAndWait(post, "link", requestUrl, body, stop); posted != LoginOutcome::Accepted)
        return LoginAnswer{posted, {}, {}, {}, {}};
    const auto response = ParseAdHocModeResponse(post.AnswerFile());
    if (!response || response->HasError()) {
        post.Tell(LogLevel::Warning, "link",
                  response
                      ? "refused by the portal: (" + ToUtf8(response->GetCode()) + ") " + ToUtf8(response->GetMessage())
                      : "the answer is not a redirect or error document",
                  response ? "refused" : "not-xml");
        return LoginAnswer{LoginOutcome::Failed, {}, {}, {}, {}};
    }
    LoginAnswer answer;
    answer.outcome = LoginOutcome::Accepted;
    answer.redirect = response->GetRedirectUrl();
    post.Tell(LogLevel::Info, "link", "accepted, redirect to " + HostOf(answer.redirect), "accepted");
    return answer;
}
