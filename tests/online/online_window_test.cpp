// The whole program going online under Xvfb: the main window with the real
// browser control, the root helper started on a private system bus, the
// service simulator, the simulated wireless network and the credential
// store. Only the clock, the shell and the message boxes are fakes; timers
// are real window timers, set to fire at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "app/message_box.h"
#include "base/paths.h"
#include "base/string_table.h"
#include "base/text.h"
#include "credentials/credential_store.h"
#include "support/fake_clock.h"
#include "support/fake_session_window.h"
#include "support/private_system_bus.h"
#include "support/qt_application.h"
#include "support/session_installation.h"
#include "ui/browser_control.h"
#include "ui/main_window.h"
#include "ui/status_colour.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr int kWaitMs = 20000;

// Records each message box with the page the control showed at that moment.
class PageNotingPresenter : public IMessagePresenter {
public:
    PageNotingPresenter() { SetMessagePresenter(this); }
    ~PageNotingPresenter() override { SetMessagePresenter(nullptr); }
    int Present(void*, const std::u16string&, const std::u16string& text, unsigned, MessageIcon) override
    {
        texts.push_back(text);
        pages.push_back(control ? control->url().fileName() : QString());
        return IDOK;
    }
    CExplorer1* control = nullptr;
    std::vector<std::u16string> texts;
    std::vector<QString> pages;
};

class OnlineWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication(QtTestDisplay::Xvfb);
        // A look of the report, on its worker, lasts long enough for a
        // loopback answer.
        clock.realSleep = 300ms;
    }
    void TearDown() override
    {
        window.reset();
        bus.reset();
        parts.Clear();
    }

    void Start(const SessionSetup& setup = {}, const std::string& report = "")
    {
        std::string error;
        ASSERT_TRUE(parts.Build(setup, error)) << error;
        ASSERT_TRUE(parts.simulator.Set("report", report));
        // The helper lies in the installation, which it finds by its own place.
        const fs::path helper = parts.installation->Path() / "nuvella-connect-helper";
        fs::copy_file(NVX_HELPER, helper);
        bus = std::make_unique<PrivateSystemBus>(helper.string());
        window = std::make_unique<CNVXClientWinDlg>(MakeWebEngineBrowser, nullptr, SessionFakes{&clock, &shell});
        control = qobject_cast<CExplorer1*>(window->BrowserWidget());
        ASSERT_NE(control, nullptr);
        presenter.control = control;
        ASSERT_TRUE(window->OnInitDialog());
        Park();
        window->show();
        ASSERT_TRUE(WaitForPage("offline.htm"));
    }

    // Pending session timers wait for the test: only Fire lets one go.
    void Park()
    {
        for (const int id :
             {TIMER_CHECK, TIMER_CHECK_RESULT, TIMER_CHECK_RESULT_LAST, TIMER_LOGIN_RESULT, TIMER_WATCH}) {
            delays[id] = window->Timers().Interval(id);
            if (delays[id] >= 0)
                window->Timers().SetTimer(id, 3600 * 1000);
        }
    }

    // The page is shown and no load is pending.
    bool WaitForPage(const QString& name)
    {
        return QTest::qWaitFor([&] { return control->url().fileName() == name && !control->page()->isLoading(); },
                               kWaitMs);
    }

    // Lets a pending session timer fire now, once the request it looks at
    // has ended.
    void Fire(int id)
    {
        ASSERT_TRUE(window->Timers().IsPending(id)) << "timer " << id;
        if (id != TIMER_CHECK) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Session().RequestRunning(); }, kWaitMs));
        }
        window->Timers().SetTimer(id, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Timers().Interval(id) != 0; }, kWaitMs));
        // What the timer started beside the event loop comes back first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Session().StepWorkPending(); }, kWaitMs));
        Park();
    }
    // From the first check to the end of the log-in.
    void RunToRest()
    {
        for (const int id : {TIMER_CHECK, TIMER_CHECK_RESULT, TIMER_LOGIN_RESULT}) {
            if (!window->Timers().IsPending(id))
                return;
            Fire(id);
        }
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    QRgb StatusColour() const { return window->StatusControl()->palette().color(QPalette::WindowText).rgb(); }
    QRgb StatusColourFor(bool online) const
    {
        return StatusTextColour(online, window->StatusControl()->palette().color(QPalette::Window)).rgb();
    }

    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    std::unique_ptr<PrivateSystemBus> bus;
    FakeClock clock{2024, 6, 1, 12, 0, 0};
    RecordingShell shell;
    PageNotingPresenter presenter;
    std::unique_ptr<CNVXClientWinDlg> window;
    CExplorer1* control = nullptr;
    // The delay each session timer was set with before it was parked; -1
    // when it was not pending.
    std::map<int, int> delays;
};

TEST_F(OnlineWindowTest, GoesOnlineWithTheInformationPage)
{
    Start();
    RunToRest();
    EXPECT_EQ(window->StatusText(), "Online");
    EXPECT_EQ(StatusColour(), StatusColourFor(true));
    EXPECT_TRUE(WaitForPage("online.htm"));
    EXPECT_TRUE(presenter.texts.empty());
    const std::string info = parts.installation->Read("dashboard/html/info.htm");
    EXPECT_THAT(info, HasSubstr("SSID Davidudi IP " + window->Session().localIp));
    EXPECT_FALSE(window->Session().localIp.empty());
    EXPECT_FALSE(window->Timers().IsPending(TIMER_CHECK));
}

TEST_F(OnlineWindowTest, AReportAnswerIsShownBeforeTheOnlinePage)
{
    Start({}, "text=Welcome");
    RunToRest();
    ASSERT_EQ(presenter.texts, std::vector<std::u16string>{u"Welcome"});
    EXPECT_EQ(presenter.pages[0], "offline.htm");
    EXPECT_TRUE(WaitForPage("online.htm"));
}

TEST_F(OnlineWindowTest, LogInProblemsEndWithoutGoingOnline)
{
    struct Case {
        const char* name;
        SessionSetup setup;
        std::u16string password;  // stored instead of the right one; empty: keep
        std::u16string message;
        QString status;
    };
    const Case cases[] = {
        {"wrong password",
         {},
         u"wrong",
         LoadResourceString(IDS_PORTAL_LOGIN_FAILED) +
             u"\n\nMessage returned from the server (401): Wrong user name or password",
         "Log-in failed"},
        {"no credentials",
         {.credentials = false},
         u"",
         LoadResourceString(IDS_CONFIGURE_EQA_FIRST),
         "Require Credentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.setup);
        if (!c.password.empty()) {
            ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, FromUtf8(kSessionUser), c.password));
        }
        RunToRest();
        EXPECT_EQ(presenter.texts, std::vector<std::u16string>{c.message});
        EXPECT_EQ(window->StatusText(), c.status);
        EXPECT_EQ(StatusColour(), StatusColourFor(false));
        EXPECT_FALSE(window->Session().isOnline);
        for (const int id : {TIMER_CHECK, TIMER_CHECK_RESULT, TIMER_CHECK_RESULT_LAST, TIMER_LOGIN_RESULT})
            EXPECT_FALSE(window->Timers().IsPending(id));
        TearDown();
        presenter.texts.clear();
        presenter.pages.clear();
    }
}

TEST_F(OnlineWindowTest, ARedirectingTestServerMeansOfflineAndAnotherCheck)
{
    Start();
    ASSERT_TRUE(parts.simulator.Set("test", "status=302"));
    Fire(TIMER_CHECK);
    EXPECT_EQ(window->StatusText(), "Checking connection ...");
    Fire(TIMER_CHECK_RESULT);
    EXPECT_EQ(window->StatusText(), "Offline");
    EXPECT_EQ(delays[TIMER_CHECK], 5000);
    EXPECT_THAT(parts.simulator.Requests(), Not(HasSubstr("/sso/")));
}

TEST_F(OnlineWindowTest, WorkOfflineOnAndOffChecksAgain)
{
    Start();
    RunToRest();
    ASSERT_TRUE(WaitForPage("online.htm"));
    QAction* command = window->MenuCommand(ID_FILE_WORK_OFFLINE);
    ASSERT_TRUE(command->isCheckable());

    command->trigger();
    EXPECT_TRUE(command->isChecked());
    EXPECT_EQ(window->StatusText(), "Offline");
    EXPECT_EQ(StatusColour(), StatusColourFor(false));
    EXPECT_TRUE(WaitForPage("offline.htm"));
    EXPECT_FALSE(window->Timers().IsPending(TIMER_CHECK));

    command->trigger();
    EXPECT_FALSE(command->isChecked());
    EXPECT_EQ(window->Timers().Interval(TIMER_CHECK), 5000);
    RunToRest();
    EXPECT_EQ(window->StatusText(), "Online");
    EXPECT_TRUE(WaitForPage("online.htm"));
}

TEST_F(OnlineWindowTest, AChangedDashboardWhileOnlineStopsTheNavigation)
{
    Start();
    RunToRest();
    ASSERT_TRUE(WaitForPage("online.htm"));
    parts.installation->Write("dashboard/html/online.htm", "<html><body>changed</body></html>");
    window->MenuCommand(ID_HISTORY_HOME)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.texts.empty(); }, kWaitMs));
    EXPECT_EQ(presenter.texts, std::vector<std::u16string>{LoadResourceString(IDS_FILES_MISSING)});
    QTest::qWait(300);
    EXPECT_EQ(control->url().fileName(), "online.htm");
}

TEST_F(OnlineWindowTest, ADropAfterOnlineIsNoticedAndTheProgramIsOnlineAgainWhenTheNetworkReturns)
{
    Start();
    RunToRest();
    ASSERT_TRUE(WaitForPage("online.htm"));
    ASSERT_EQ(delays[TIMER_WATCH], kWatchDelayMs);

    parts.SetNetwork(std::nullopt);
    Fire(TIMER_WATCH);
    EXPECT_EQ(window->StatusText(), "Offline");
    EXPECT_EQ(StatusColour(), StatusColourFor(false));
    EXPECT_TRUE(WaitForPage("offline.htm"));
    EXPECT_EQ(delays[TIMER_CHECK], 5000);

    parts.SetNetwork(SimulatedNetwork{});
    RunToRest();
    EXPECT_EQ(window->StatusText(), "Online");
    EXPECT_TRUE(WaitForPage("online.htm"));
    EXPECT_EQ(delays[TIMER_WATCH], kWatchDelayMs);
    EXPECT_TRUE(presenter.texts.empty());
}

// logind on the private bus says the machine woke; meanwhile the hotspot's
// portal has taken the test server's address.
TEST_F(OnlineWindowTest, AResumeWithTheTestServerRedirectedLeadsToANewLogIn)
{
    Start();
    LogindPeer logind(*bus);
    ASSERT_TRUE(logind.Start());
    RunToRest();
    ASSERT_TRUE(WaitForPage("online.htm"));
    ASSERT_EQ(Count(parts.simulator.Requests(), "POST /sso/login"), 1u);

    ASSERT_TRUE(parts.simulator.Set("test", "status=302"));
    ASSERT_TRUE(logind.Resume());
    // The quiet check's look is a real timer of 3 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusText() == "Offline"; }, kWaitMs));
    EXPECT_TRUE(WaitForPage("offline.htm"));

    // The portal lets the test server through again: the check logs in anew.
    ASSERT_TRUE(parts.simulator.Set("test", ""));
    Park();
    RunToRest();
    EXPECT_EQ(window->StatusText(), "Online");
    EXPECT_TRUE(WaitForPage("online.htm"));
    EXPECT_EQ(Count(parts.simulator.Requests(), "POST /sso/login"), 2u);
}

// Enter and Escape pressed inside the page belong to the page.
TEST_F(OnlineWindowTest, EnterAndEscapeInsideThePageKeepTheProgramOpen)
{
    Start({.connected = false});
    QSignalSpy finished(window.get(), &QDialog::finished);
    window->activateWindow();
    control->setFocus();
    QWidget* input = control->focusProxy() ? control->focusProxy() : control;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == input; }, kWaitMs));
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClick(input, Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
