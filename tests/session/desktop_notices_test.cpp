// Which of the session's moments reach the desktop: the policy's table, and
// the session telling them at its Online step and its failed log-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online_session_fixture.h"
#include "session/desktop_notice_policy.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps the summaries in the order shown; the bodies are not recorded.
class RecordingNotifier : public IDesktopNotifier {
public:
    void Show(const DesktopNotice& notice) override { shown.push_back(notice.summary); }
    std::vector<std::string> shown;
};

enum class Moment { Online, Lost, LoginFailed };

// One moment, and whether the program's window is in front when it arrives.
struct Step {
    Moment moment;
    bool programActive;
};

struct PolicyCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> shown;
};

// googletest finds this by argument-dependent lookup and prints the row's name in failures in
// place of its raw bytes.
void PrintTo(const PolicyCase& row, std::ostream* out)
{
    *out << row.name;
}

class DesktopNoticePolicyTable : public testing::TestWithParam<PolicyCase> {};

TEST_P(DesktopNoticePolicyTable, ShowsWhatChangedWhileTheProgramIsNotInFront)
{
    RecordingNotifier notifier;
    bool active = false;
    // The policy asks through this callback, which reads active by reference. Each step therefore
    // sets active before it tells the policy of the moment.
    CDesktopNoticePolicy policy(notifier, [&active] { return active; });
    for (const Step& step : GetParam().steps) {
        active = step.programActive;
        switch (step.moment) {
        case Moment::Online: policy.WentOnline(); break;
        case Moment::Lost: policy.ConnectionLost(); break;
        case Moment::LoginFailed: policy.LoginFailed(); break;
        }
    }
    EXPECT_EQ(notifier.shown, GetParam().shown);
}

// Readable values for Step::programActive in the table below.
constexpr bool kAway = false;
constexpr bool kInFront = true;

// Being in front suppresses the notice but not the change of state. In the last row Online is
// shown, Lost arrives in front and is only remembered, and the second Online is then a change
// again, giving Online twice. Had Lost been ignored, the second Online would count as a repeat and
// be dropped. The lambda turns the row names into test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Moments, DesktopNoticePolicyTable,
    testing::Values(
        PolicyCase{"EachMomentAway",
                   {{Moment::Online, kAway}, {Moment::Lost, kAway}, {Moment::LoginFailed, kAway}},
                   {"Online", "Connection lost", "Log-in failed"}},
        PolicyCase{"NothingWhileInFront",
                   {{Moment::Online, kInFront}, {Moment::Lost, kInFront}, {Moment::LoginFailed, kInFront}},
                   {}},
        // A repeat says nothing new, also when the first was seen in the window.
        PolicyCase{"RepeatsAreNotShown",
                   {{Moment::Online, kAway},
                    {Moment::Online, kAway},
                    {Moment::LoginFailed, kInFront},
                    {Moment::LoginFailed, kAway}},
                   {"Online"}},
        PolicyCase{"AFlappingConnectionShowsEachChange",
                   {{Moment::Online, kAway}, {Moment::Lost, kAway}, {Moment::Online, kAway}, {Moment::Lost, kAway}},
                   {"Online", "Connection lost", "Online", "Connection lost"}},
        PolicyCase{"ChangesWhileInFrontCountAsSeen",
                   {{Moment::Online, kAway}, {Moment::Lost, kInFront}, {Moment::Online, kAway}},
                   {"Online", "Online"}}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST(DesktopNoticeTexts, SayWhatHappenedAndWhatComesNext)
{
    EXPECT_EQ(kOnlineNotice.summary, "Online");
    EXPECT_EQ(kConnectionLostNotice.summary, "Connection lost");
    EXPECT_EQ(kLoginFailedNotice.summary, "Log-in failed");
    // Matches a fragment, so the rest of the body can be reworded without breaking the test.
    EXPECT_THAT(kConnectionLostNotice.body, ::testing::HasSubstr("when the network returns"));
}

// Records what the session tells it, and for a failed log-in also whether a message box had come
// up by then.
class RecordingNotices : public ISessionNotices {
public:
    void WentOnline() override { told.push_back("online"); }
    void ConnectionLost() override { told.push_back("lost"); }
    void LoginFailed() override
    {
        // Told before the message box is shown, which waits for the user.
        told.push_back(messages == nullptr || messages->messages.empty() ? "log-in failed" : "log-in failed late");
    }
    std::vector<std::string> told;
    // Not owned. While it is null a failed log-in is recorded as in time, so the order is checked
    // only after Tell has set it.
    const MessageRecorder* messages = nullptr;
};

class SessionNoticesTest : public OnlineSessionTest {
protected:
    // Needs the session, so the tests call it after Build.
    void Tell()
    {
        notices.messages = &messages;
        session->SetNotices(&notices);
    }
    RecordingNotices notices;
};

TEST_F(SessionNoticesTest, TheOnlineStepTellsItOnce)
{
    Build();
    Tell();
    GoOnline();
    // Matches the whole list, so a second telling or a different one fails as well.
    EXPECT_THAT(notices.told, ElementsAre("online"));
}

TEST_F(SessionNoticesTest, ARefusedLogInTellsItBeforeItsMessage)
{
    Build({.credentials = false});
    // Build is told to leave credentials out, so that the wrong password stored here is the one
    // used for the log-in.
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kUser), u"wrong"));
    Tell();
    CheckAndLook();
    AwaitRequest();
    // The timer is fired by hand once the request has been waited for; status, message and notice
    // are checked after it.
    Fire(TIMER_LOGIN_RESULT);
    EXPECT_EQ(window.Status(), u"Log-in failed");
    // Shows that the box did come up. With a message recorded, a notice told after it would read
    // "log-in failed late" below.
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_THAT(notices.told, ElementsAre("log-in failed"));
}

// With nothing stored the session stops at asking for credentials. No log-in was refused, so
// nothing is told.
TEST_F(SessionNoticesTest, MissingCredentialsAreNoFailedLogIn)
{
    Build({.credentials = false});
    Tell();
    CheckAndLook();
    EXPECT_EQ(window.Status(), u"Require Credentials");
    EXPECT_THAT(notices.told, IsEmpty());
}

}  // namespace
