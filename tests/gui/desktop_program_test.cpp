// The program as a citizen of the desktop session: one instance through the
// session bus, the quit signals, and the session's notices on a notification
// service (python-dbusmock's notification_daemon), each on a private
// session bus of the test's own.
// GLib's headers go before Qt's, whose "signals" they use as a name.
#include <gio/gio.h>
#include <signal.h>

#include "ui/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_browser_widget.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/log_recorder.h"
#include "support/private_session_bus.h"
#include "support/qt_application.h"
#include "ui/main_window.h"

namespace {

constexpr char kNotificationsName[] = "org.freedesktop.Notifications";

// An upper bound and not a delay: qWaitFor returns as soon as its condition holds, so the full 30
// seconds pass only when a test fails.
constexpr int kWaitMs = 30000;

// Gives up the reference held on a GLib connection. unique_ptr does not call its deleter for null,
// so g_object_unref, which accepts no null, is not reached when there is no connection.
struct ConnectionDeleter {
    void operator()(GDBusConnection* bus) const { g_object_unref(bus); }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionDeleter>;

class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
    // The second-start test ends with the token in this process's environment; it is removed here
    // so that later tests do not see it.
    void TearDown() override { qunsetenv("XDG_ACTIVATION_TOKEN"); }

    // gtest builds a new fixture for each test, so a name claimed on one test's bus is unknown to
    // the next.
    PrivateSessionBus bus;
};

TEST_F(DesktopProgramTest, ASecondStartRaisesTheFirstWindowAndEndsWithZero)
{
    Connection connection(bus.Connect());
    ASSERT_TRUE(connection);
    CSingleInstance first(connection.get());
    ASSERT_EQ(first.ClaimName(), CSingleInstance::Claim::First);
    ASSERT_TRUE(bus.NameHasOwner("example.nuvella.Connect"));
    QWidget window;
    window.show();
    // Minimized on purpose: that the window is up and active at the end can then only be the work
    // of the activation callback.
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }, kWaitMs));
    first.OnActivate([&window](const std::string& token) { RaiseProgram(window, token); });

    // The program itself, with no installation beside it and no display: a
    // start that got as far as its window could not open it, or would stop
    // at message 108 and never end.
    qputenv("XDG_ACTIVATION_TOKEN", "token-of-the-second-start");
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    // A child gets a copy of the environment when it starts, so the changes are made before Start
    // and undone right after it. The token goes from this process too; the last check can then
    // pass only if the activation brought it back.
    ChildProcess second;
    ASSERT_TRUE(second.Start({NVX_PROGRAM}));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // An unset DISPLAY reads as empty as well, and then stays unset.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    // qWaitFor processes events while it polls, so the first instance can answer the second
    // process during the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.IsRunning(); }, kWaitMs)) << "the second start did not end";
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window.isMinimized() && QApplication::activeWindow() == &window; }, kWaitMs));
    // The token the second start was given lets the first come to the front.
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "token-of-the-second-start");
}

TEST_F(DesktopProgramTest, TheNameIsFreeAgainOnceTheFirstHasEnded)
{
    Connection connection(bus.Connect());
    {
        CSingleInstance first(connection.get());
        ASSERT_EQ(first.ClaimName(), CSingleInstance::Claim::First);
    }
    // The connection is still open here, so the name is free because the destructor released it,
    // not because the bus saw its owner go.
    EXPECT_FALSE(bus.NameHasOwner("example.nuvella.Connect"));
    Connection another(bus.Connect());
    CSingleInstance next(another.get());
    EXPECT_EQ(next.ClaimName(), CSingleInstance::Claim::First);
}

TEST_F(DesktopProgramTest, WithoutASessionBusEveryStartRuns)
{
    // A null connection stands for a session without a bus. The claim then has its own result,
    // distinct from First, so a caller can tell the two apart.
    CSingleInstance instance(nullptr);
    EXPECT_EQ(instance.ClaimName(), CSingleInstance::Claim::NoBus);
}

// Each quit signal closes the open question with its safe answer, then the
// window, as the user closing them would.
TEST_F(DesktopProgramTest, EachQuitSignalClosesTheModalWindowsAndThenTheProgram)
{
    for (const int quitSignal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(quitSignal));
        // received and quit are declared before quitSignals, whose callback uses them. Locals are
        // destroyed in reverse order, so the handler is gone before the things it refers to.
        std::vector<int> received;
        CQuitRequest quit;
        CQuitSignals quitSignals([&](int signal) {
            received.push_back(signal);
            quit.Request();
        });
        QDialog window;
        quit.Bind(&window);
        int answer = -1;
        // Runs once window.exec() below has its event loop going, so the question opens in a
        // second loop nested in the first. The question's own zero timer then raises the signal
        // while both windows are open.
        QTimer::singleShot(0, &window, [&] {
            QMessageBox question(QMessageBox::Question, "Nuvella Connect", "Continue?",
                                 QMessageBox::Ok | QMessageBox::Cancel, &window);
            QTimer::singleShot(0, &question, [quitSignal] { ::raise(quitSignal); });
            answer = question.exec();
        });
        QTimer watchdog;
        // A signal that closed nothing would leave exec() waiting for good. The watchdog ends the
        // window with 99 instead, which is not QDialog::Rejected, so the result check fails rather
        // than hangs.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &window, [&window] { window.done(99); });
        watchdog.start(30000);
        const int result = window.exec();
        // Undone before the window leaves its scope, so that the request does not keep a pointer
        // to a destroyed dialog.
        quit.Bind(nullptr);
        EXPECT_EQ(received, std::vector<int>{quitSignal});
        EXPECT_EQ(answer, QMessageBox::Cancel);
        EXPECT_EQ(result, QDialog::Rejected);
    }
    // The default handling is back: the signal's handler is no longer ours.
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    // A null new action makes sigaction only read the current one. The loop has destroyed its last
    // CQuitSignals by now, so this shows what the destructor put back.
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST_F(DesktopProgramTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    // As nohup starts a program.
    ::signal(SIGHUP, SIG_IGN);
    {
        std::vector<int> received;
        // Constructed after SIGHUP was set to be ignored, since the handling found at the start is
        // what it has to respect.
        CQuitSignals quitSignals([&](int signal) { received.push_back(signal); });
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        // SIGTERM serves as a marker: it is raised second, so once it has arrived a SIGHUP that
        // was wrongly taken should be there too. The extra 100 ms give a late one time to show.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, kWaitMs));
        QTest::qWait(100);
        EXPECT_EQ(received, std::vector<int>{SIGTERM});
    }
    struct sigaction current = {};
    ::sigaction(SIGHUP, nullptr, &current);
    // The destructor must leave the ignored state as it found it and not set the default. Signal
    // handling belongs to the whole process, so the test itself returns to SIG_DFL afterwards.
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

// Adds what a main window needs to start: an installation on disk and privileged operations done
// locally. fakes holds a pointer into helper, so helper is declared before it and outlives it.
class DesktopProgramWindowTest : public DesktopProgramTest {
protected:
    TestInstallation installation;
    LocalPrivileged helper;
    const SessionFakes fakes{.privileged = &helper.operations};
    FakeBrowserWidget* browser = nullptr;
};

TEST_F(DesktopProgramWindowTest, SigtermEndsTheRunningWindowAndItsConfigurationIsSaved)
{
    // The configuration is written when the window is destroyed, not when its run ends. The inner
    // scope separates the two moments: no file after Run, the file after the closing brace.
    int exitCode = -1;
    {
        CSingleInstance instance(nullptr);
        CDesktopProgram desktop(nullptr, instance);
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        // Half a second lets Run get going, so the signal meets a running window; the next test
        // covers one that comes earlier.
        QTimer::singleShot(500, &window, [] { ::raise(SIGTERM); });
        exitCode = desktop.Run(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
}

TEST_F(DesktopProgramWindowTest, ASignalDuringTheStartUpEndsTheWindowBeforeItRuns)
{
    CSingleInstance instance(nullptr);
    // Has to exist before the raise: with the default handling, SIGTERM would end the test process
    // itself.
    CDesktopProgram desktop(nullptr, instance);
    ::raise(SIGTERM);
    // Lets the event loop take the signal while there is no window to close. The request must be
    // remembered until Run is given one, and Run then still returns 0.
    QTest::qWait(100);
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    EXPECT_EQ(desktop.Run(window), 0);
    EXPECT_FALSE(window.isVisible());
}

// python-dbusmock's notification service on the test's session bus, and the
// Notify calls it took.
class NotificationPeer {
public:
    // Keeps a reference to the bus, which must therefore outlive the peer; the tests use the
    // fixture's bus, which does.
    explicit NotificationPeer(const PrivateSessionBus& bus) : bus_(bus) {}

    // A process that has started does not own its name yet, so Start waits until the bus shows an
    // owner. It returns false if the process cannot be started or the name does not appear in
    // time.
    bool Start()
    {
        return peer_.Start({"/usr/bin/python3", "-m", "dbusmock", "--session", "--template", "notification_daemon"}) &&
               QTest::qWaitFor([this] { return bus_.NameHasOwner(kNotificationsName); }, kWaitMs);
    }
    void Stop() { peer_.Stop(); }

    // The parts of one Notify call that the tests compare. desktopEntry comes from the hints
    // dictionary and stays empty when the hint is not there.
    struct Notify {
        std::string application;
        guint32 replaces = 0;
        std::string icon;
        std::string summary;
        std::string body;
        std::string desktopEntry;
    };
    // Asks the mock for all calls it has recorded since its start, so callers compare running
    // totals: 1, 2, then 3. A failed request gives an empty list, which looks the same as no
    // calls.
    std::vector<Notify> Calls() const
    {
        std::vector<Notify> calls;
        Connection connection(bus_.Connect());
        GVariant* reply = g_dbus_connection_call_sync(
            connection.get(), kNotificationsName, "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock",
            "GetCalls", nullptr, G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply)
            return calls;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tsav))", &iter);
        guint64 time = 0;
        const char* method = nullptr;
        GVariantIter* arguments = nullptr;
        // The loop form frees the previous round's arguments iterator by itself, also when the
        // array ends. A continue is fine; a break would leave that iterator to be freed by hand.
        // method points into reply and is valid only while reply lives.
        while (g_variant_iter_loop(iter, "(t&sav)", &time, &method, &arguments)) {
            if (std::string(method) != "Notify")
                continue;
            std::vector<GVariant*> values;
            GVariant* value = nullptr;
            // Each argument arrives boxed in a variant. Both calls return a reference we own: the
            // box is released at once, its content after the strings have been copied.
            while ((value = g_variant_iter_next_value(arguments))) {
                values.push_back(g_variant_get_variant(value));
                g_variant_unref(value);
            }
            Notify call;
            call.application = g_variant_get_string(values[0], nullptr);
            call.replaces = g_variant_get_uint32(values[1]);
            call.icon = g_variant_get_string(values[2], nullptr);
            call.summary = g_variant_get_string(values[3], nullptr);
            call.body = g_variant_get_string(values[4], nullptr);
            const char* entry = nullptr;
            // Notify's arguments are name, replaced id, icon, summary, body, actions, hints and
            // timeout, so index 6 is the hints. "&s" borrows the string, hence the copy before the
            // unref below.
            if (g_variant_lookup(values[6], "desktop-entry", "&s", &entry))
                call.desktopEntry = entry;
            calls.push_back(call);
            for (GVariant* v : values)
                g_variant_unref(v);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return calls;
    }

private:
    const PrivateSessionBus& bus_;
    ChildProcess peer_;
};

TEST_F(DesktopProgramTest, NoticesReachTheNotificationServiceWhileTheProgramIsAway)
{
    NotificationPeer peer(bus);
    ASSERT_TRUE(peer.Start());
    Connection connection(bus.Connect());
    CDesktopNotifications notifications(connection.get());
    // A notice given before the service has been seen is dropped, as the next test shows, so the
    // first one has to wait for this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.ServiceRuns(); }, kWaitMs));
    // Captured by reference: changing the variable below changes what the policy is told.
    bool inFront = false;
    CDesktopNoticePolicy notices(notifications, [&inFront] { return inFront; });

    notices.WentOnline();
    // A later notice can name the earlier one's id only after the service has answered with it, so
    // the steps are taken one at a time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Calls().size() == 1; }, kWaitMs));
    notices.ConnectionLost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Calls().size() == 2; }, kWaitMs));
    inFront = true;
    // Neither failed login may add a call: not the one with the program in front, nor the one
    // right after it with the program away. The third call has to be the Online that follows.
    notices.LoginFailed();
    inFront = false;
    notices.LoginFailed();
    notices.WentOnline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Calls().size() == 3; }, kWaitMs));
    // Leaves time for a call too many to arrive before the list is read for good.
    QTest::qWait(300);

    const auto calls = peer.Calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.application, "Nuvella Connect");
        EXPECT_EQ(call.icon, "example.nuvella.Connect");
        EXPECT_EQ(call.desktopEntry, "example.nuvella.Connect");
    }
    EXPECT_EQ(calls[0].summary, "Online");
    EXPECT_EQ(calls[0].body, kOnlineNotice.body);
    // 0 asks for a new notice, and the service gives the first one id 1. A replacing notice keeps
    // the id it replaces, so the third call names 1 again and not 2.
    EXPECT_EQ(calls[0].replaces, 0u);
    // Each later notice takes the place of the one before.
    EXPECT_EQ(calls[1].summary, "Connection lost");
    EXPECT_EQ(calls[1].replaces, 1u);
    EXPECT_EQ(calls[2].summary, "Online");
    EXPECT_EQ(calls[2].replaces, 1u);
}

TEST_F(DesktopProgramTest, NothingIsSentWithoutANotificationServiceAndNoticesFlowOnceOneRuns)
{
    LogRecorder log;
    Connection connection(bus.Connect());
    CDesktopNotifications notifications(connection.get());
    CDesktopNoticePolicy notices(notifications, [] { return false; });
    // The bus has no service it could start.
    QTest::qWait(300);
    EXPECT_FALSE(notifications.ServiceRuns());
    notices.WentOnline();
    QTest::qWait(300);
    // The notice cannot be delivered, so the log must say so; the records are searched for the one
    // field that tells it.
    bool toldNoService = false;
    for (const auto& record : log.Records())
        for (const auto& field : record.fields)
            toldNoService |= field.name == "NVX_RESULT" && field.value == "no-service";
    EXPECT_TRUE(toldNoService);

    NotificationPeer peer(bus);
    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.ServiceRuns(); }, kWaitMs));
    // The notice from before the service ran is not kept and sent late.
    EXPECT_TRUE(peer.Calls().empty());
    notices.ConnectionLost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Calls().size() == 1; }, kWaitMs));

    // The service gone again: nothing is sent, and nothing waits for it.
    peer.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.ServiceRuns(); }, kWaitMs));
    // Passes by returning: with the peer stopped there is nobody left to ask for calls.
    notices.LoginFailed();
}

}  // namespace
