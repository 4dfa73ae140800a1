// The main window while the session's work is under way: the helper's call
// runs beside the event loop, which keeps turning and painting under a busy
// cursor; a window closed meanwhile goes at once, and the late answer finds
// nothing to act on.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/fake_browser_widget.h"
#include "support/fake_clock.h"
#include "support/fake_session_window.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/session_installation.h"

using namespace std::chrono_literals;

namespace {

// The helper's operations run in the test, the dashboard update held at a
// gate until the test opens it.
class GatedOperations : public IPrivilegedOperations {
public:
    explicit GatedOperations(IPrivilegedOperations& operations) : operations_(operations) {}

    HelperReply InstallDashboard() override { return operations_.InstallDashboard(); }
    bool UpdateDashboard() override
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        opened_.wait(lock, [this] { return open_; });
        lock.unlock();
        return operations_.UpdateDashboard();
    }
    bool SaveConfig() override { return operations_.SaveConfig(); }
    int64_t UpdateHotspotList() override { return operations_.UpdateHotspotList(); }
    bool WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp) override
    {
        return operations_.WriteInfoPage(connection, localIp);
    }
    bool GetStoredUser(std::u16string& user) override { return operations_.GetStoredUser(user); }
    LoginAnswer LogIn(const std::u16string& apMac, const StopFlag& stop) override
    {
        return operations_.LogIn(apMac, stop);
    }
    LoginAnswer LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop) override
    {
        return operations_.LinkLogIn(link, apMac, stop);
    }
    HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                       const std::u16string& password) override
    {
        return operations_.ProvisionSecureNetwork(guid, user, password);
    }
    HelperReply RemoveSecureNetwork() override { return operations_.RemoveSecureNetwork(); }

    bool Entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    IPrivilegedOperations& operations_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool entered_ = false;
    bool open_ = false;
};

class MainWindowWaitTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        std::string error;
        ASSERT_TRUE(parts.Build({.ssoTemplate = ""}, error)) << error;
        clock.realSleep = 50ms;
        helper = std::make_unique<LocalPrivileged>(clock);
        gated = std::make_unique<GatedOperations>(helper->operations);
        window = std::make_unique<CNVXClientWinDlg>(FakeBrowserFactory(&browser), nullptr,
                                                    SessionFakes{&clock, &shell, gated.get()});
        ASSERT_TRUE(window->OnInitDialog());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        if (gated)
            gated->Open();
        // The late work has ended before what it uses goes.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
    }

    // The check and its look: the session's log-in asks the helper to
    // update the dashboard, which waits at the gate.
    void RunToTheGate()
    {
        window->Timers().SetTimer(TIMER_CHECK, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Timers().IsPending(TIMER_CHECK_RESULT); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Session().RequestRunning(); }, 10000));
        window->Timers().SetTimer(TIMER_CHECK_RESULT, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gated->Entered(); }, 10000));
    }

    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    MessageRecorder messages;
    FakeClock clock{2024, 6, 1, 12, 0, 0};
    RecordingShell shell;
    FakeBrowserWidget* browser = nullptr;
    std::unique_ptr<LocalPrivileged> helper;
    std::unique_ptr<GatedOperations> gated;
    std::unique_ptr<CNVXClientWinDlg> window;
};

TEST_F(MainWindowWaitTest, APendingHelperCallLeavesTheEventLoopTurning)
{
    RunToTheGate();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        window->StatusControl()->update();
    });
    tick.start(10);
    QTest::qWait(300);
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(window->IsWaiting());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(window->StatusText(), "Checking connection ...");

    gated->Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session().isOnline; }, 10000));
    EXPECT_EQ(window->StatusText(), "Online");
    EXPECT_FALSE(window->IsWaiting());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowWaitTest, AWindowClosedDuringAPendingHelperCallGoesAtOnce)
{
    RunToTheGate();
    const auto start = std::chrono::steady_clock::now();
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The helper answers after the window has gone: nothing acts on it.
    gated->Open();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
