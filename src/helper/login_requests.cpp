#include "helper/login_requests.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/paths.h"
#include "app/text.h"
#include "http/http_manager.h"
#include "http/http_target.h"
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
        HttpTarget target;
        target.maxBodyBytes = kMaxLoginAnswerBytes;
        const bool started = !answerFile_.empty() && target.ParseTarget(requestUrl) &&
                             manager_.Connect(target, INTERNET_FLAG_NO_AUTO_REDIRECT) &&
                             manager_.Post(answerFile_, body);
        WipeString(body);
        return started;
    }

    // True when the portal answered before the caller gave up.
    bool WaitForAnswer(const StopFlag& stop)
    {
        const auto deadline = std::chrono::steady_clock::now() + kLongestAnswer;
        int state = manager_.GetState();
        while (!Ended(state) && !stop && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kLookInterval);
            state = manager_.GetState();
        }
        return state == CREZOraHttpMgr::kSucceeded;
    }

    const std::u16string& AnswerFile() const { return answerFile_; }

private:
    CREZOraHttpMgr manager_;
    std::u16string answerFile_;
};

LoginAnswer Outcome(LoginOutcome outcome)
{
    LoginAnswer answer;
    answer.outcome = outcome;
    return answer;
}

}  // namespace

LoginAnswer PostAutomaticLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop)
{
    AnsweredPost post;
    if (!post.Start(requestUrl, body))
        return Outcome(LoginOutcome::NotStarted);
    if (!post.WaitForAnswer(stop))
        return Outcome(LoginOutcome::Failed);
    const auto response = ParsePredefinedModeResponse(post.AnswerFile());
    if (!response)
        return Outcome(LoginOutcome::Failed);
    LoginAnswer answer;
    if (response->HasError()) {
        answer.outcome = LoginOutcome::ServerRefused;
        answer.code = response->GetCode();
        answer.message = response->GetMessage();
    } else {
        answer.outcome = LoginOutcome::Accepted;
        answer.token = response->GetToken();
    }
    return answer;
}

LoginAnswer PostLinkLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop)
{
    AnsweredPost post;
    if (!post.Start(requestUrl, body))
        return Outcome(LoginOutcome::NotStarted);
    if (!post.WaitForAnswer(stop))
        return Outcome(LoginOutcome::Failed);
    const auto response = ParseAdHocModeResponse(post.AnswerFile());
    if (!response || response->HasError())
        return Outcome(LoginOutcome::Failed);
    LoginAnswer answer;
    answer.outcome = LoginOutcome::Accepted;
    answer.redirect = response->GetRedirectUrl();
    return answer;
}

void SweepAnswerFiles()
{
    std::error_code error;
    const std::filesystem::path data = ToUtf8(GetExeFolder() + u"/data");
    for (const auto& entry : std::filesystem::directory_iterator(data, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("sso-") && name.ends_with(".tmp"))
            std::filesystem::remove(entry.path(), error);
    }
}
