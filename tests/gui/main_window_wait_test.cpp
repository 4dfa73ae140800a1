// The main window during the session's long waits: it keeps painting,
// shows that it works, takes no input and lets no session timer fire until
// the wait is over.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "support/local_privileged.h"
#include "support/fake_browser_widget.h"
#include "support/fake_clock.h"
#include "support/fake_session_window.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/session_installation.h"

using namespace std::chrono_literals;

namespace {

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST(MainWindowWaitTest, TheWindowPaintsTakesNoInputAndHoldsItsTimersWhileItWaits)
{
    TestApplication();
    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    std::string error;
    ASSERT_TRUE(parts.Build({.ssoTemplate = ""}, error)) << error;
    MessageRecorder messages;
    FakeClock clock{2024, 6, 1, 12, 0, 0};
    clock.realSleep = 50ms;
    RecordingShell shell;
    FakeBrowserWidget* browser = nullptr;
    LocalPrivileged helper(clock);
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, SessionFakes{&clock, &shell, &helper.operations});
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window, &QDialog::finished);

    QAction* workOffline = window.MenuCommand(ID_FILE_WORK_OFFLINE);
    ASSERT_NE(workOffline, nullptr);
    auto* fileMenu = qobject_cast<QMenu*>(workOffline->associatedObjects().value(0));
    ASSERT_NE(fileMenu, nullptr);

    struct SeenInWait {
        bool checked = false;
        bool busyCursor = false;
        int paints = 0;
        bool checkHeldBack = false;
        bool menuOpen = true;
    } seen;
    clock.onSleep = [&](int) {
        if (seen.checked || !window.IsWaiting())
            return;
        seen.checked = true;
        seen.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        PaintCounter counter;
        window.StatusControl()->installEventFilter(&counter);
        window.StatusControl()->update();
        // A check falls due and a key is pressed while the window waits.
        window.Timers().SetTimer(TIMER_CHECK, 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::qWait(100);
        seen.paints = counter.paints;
        // Had it fired, the check would have started and set its look.
        seen.checkHeldBack =
            window.Timers().IsPending(TIMER_CHECK) && !window.Timers().IsPending(TIMER_CHECK_RESULT);
        window.StatusControl()->removeEventFilter(&counter);
        // The menu left open when the wait began: had it stayed open, a
        // click on "Work Offline" would run the command inside the wait.
        seen.menuOpen = fileMenu->isVisible();
        if (seen.menuOpen)
            QTest::mouseClick(fileMenu, Qt::LeftButton, {}, fileMenu->actionGeometry(workOffline).center());
    };

    // The check, then its look: the session goes online, reporting on the way.
    window.Timers().SetTimer(TIMER_CHECK, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Timers().IsPending(TIMER_CHECK_RESULT); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window.Session().RequestRunning(); }, 10000));
    // The File menu is open as the look begins its waits.
    fileMenu->popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu));
    window.Timers().SetTimer(TIMER_CHECK_RESULT, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Session().isOnline; }, 10000));

    ASSERT_TRUE(seen.checked) << "no wait ran";
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_GT(seen.paints, 0);
    EXPECT_TRUE(seen.checkHeldBack);
    EXPECT_FALSE(seen.menuOpen);
    EXPECT_FALSE(workOffline->isChecked());
    EXPECT_FALSE(window.Session().workOffline);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.IsWaiting());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The check that fell due fires once the wait is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.StatusText() == "Checking connection ..."; }, 10000));
}

}  // namespace
