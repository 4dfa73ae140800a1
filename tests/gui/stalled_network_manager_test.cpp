// The windows while NetworkManager hangs: the wizard pages' work and the
// session's reads run beside the event loop, so the window keeps painting
// under a busy cursor, and the action ends, failed, once the provider's one
// bound has run out.

// GLib's headers before Qt's, whose "signals" macro they would meet.
#include "network_manager_peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bus/helper_client.h"
#include "support/fake_browser_widget.h"
#include "support/fake_clock.h"
#include "support/fake_session_window.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/provisioning_installation.h"
#include "support/qt_application.h"
#include "support/session_installation.h"
#include "ui/main_window.h"
#include "ui/wizard_page_dialogs.h"
#include "ui/wlan_wizard_service.h"
#include "wlan/wlan_api.h"

namespace fs = std::filesystem;

namespace {

// Small, so that a stalled peer costs the test little.
constexpr char kShortBound[] = "networkManagerTimeout=700\n";
constexpr std::chrono::milliseconds kShortBoundTime{700};

// Counts the paints a widget gets while the busy cursor shows, and asks it
// to repaint every few milliseconds, as a changing window would.
class BusyPaints : public QObject {
public:
    explicit BusyPaints(QWidget& widget) : widget_(widget)
    {
        widget_.installEventFilter(this);
        QObject::connect(&repaint_, &QTimer::timeout, [this] { widget_.update(); });
        repaint_.start(5);
    }
    ~BusyPaints() override { widget_.removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        if (event->type() == QEvent::Paint && cursor && cursor->shape() == Qt::WaitCursor)
            ++count;
        return false;
    }

    int count = 0;

private:
    QWidget& widget_;
    QTimer repaint_;
};

// Shows a page with its work and presses its "Next >" once it is up; how
// the page ended.
template <typename Show>
WizardPageResult PressNext(CWizardPageDlg& page, Show show)
{
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (!page.isVisible() || page.Working())
            return;
        press.stop();
        qobject_cast<QPushButton*>(page.Control(IDC_WIZARD_NEXT))->click();
    });
    press.start(0);
    return show();
}

class StalledNetworkManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(peer.Start());
        peer.AddWifiDevice("wlan0", kDeviceDisconnected);
    }

    PrivateSystemBus bus;
    NetworkManagerPeer peer{bus};
};

TEST_F(StalledNetworkManagerTest, WizardNextKeepsTheWindowPaintingAndFailsWithinOneBound)
{
    ProvisioningInstallation setup{"oakcell", kShortBound};
    fs::copy_file(NVX_WLAN_NETWORKMANAGER, setup.installation.Path() / NVXWLAN_LIBRARY_NAME);
    const CWlanApi api;
    LocalPrivileged helper;
    CWlanWizardService service(api, helper.operations);
    CSettingsWelDlg welcome;
    std::vector<WlanInterfaceRecord> records;
    bool serviceReached = false;
    // The welcome page's "Next >": the client kept from this answer is the
    // one that then meets the stalled peer.
    ASSERT_TRUE(service.EnumerateInterfaces(records, serviceReached));
    ASSERT_TRUE(serviceReached);
    records.clear();
    peer.Freeze();
    const BusyPaints paints(welcome);
    bool listed = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        PressNext(welcome,
                  [&] { return welcome.Show([&] { listed = service.EnumerateInterfaces(records, serviceReached); }); }),
        WizardPageResult::Ok);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(listed);
    EXPECT_FALSE(serviceReached);
    EXPECT_TRUE(records.empty());
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // One bound for the whole page, where two reads used to take two.
    EXPECT_LT(took, 2 * kShortBoundTime);
}

TEST(StalledNetworkManagerBehindTheHelperTest, ProvisioningKeepsTheWindowPaintingAndFailsWithinOneBound)
{
    TestApplication();
    ProvisioningInstallation setup{"oakcell", kShortBound};
    const fs::path folder = setup.installation.Path();
    fs::copy_file(NVX_WLAN_NETWORKMANAGER, folder / NVXWLAN_LIBRARY_NAME);
    fs::copy_file(NVX_HELPER, folder / "nuvella-connect-helper");
    // The real helper, started by the bus, writes the network.
    PrivateSystemBus bus((folder / "nuvella-connect-helper").string());
    NetworkManagerPeer peer{bus};
    ASSERT_TRUE(peer.Start());
    peer.AddWifiDevice("wlan0", kDeviceDisconnected);
    const CWlanApi api;
    CHelperClient helper;
    CWlanWizardService service(api, helper);
    CSettingsFinishDlg finish;
    const InterfaceGuid wlan0 = InterfaceGuidFromName("wlan0");
    // Once while the peer answers, which also starts the helper.
    ASSERT_EQ(service.ProvisionSecureNetwork(wlan0, kOakcellUser, u"secret"), HelperReply::Done);
    peer.Freeze();
    const BusyPaints paints(finish);
    HelperReply provisioned = HelperReply::Done;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PressNext(finish,
                        [&] {
                            return finish.Show(
                                [&] { provisioned = service.ProvisionSecureNetwork(wlan0, kOakcellUser, u"secret"); });
                        }),
              WizardPageResult::Ok);
    EXPECT_EQ(provisioned, HelperReply::NetworkManagerRefused);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_LT(took, 2 * kShortBoundTime);
    peer.Thaw();
}

// The check's read of the connection meets the stalled peer: it runs beside
// the event loop, ends at the bound with the status unchanged, and a window
// closed during the next one goes at once.
TEST_F(StalledNetworkManagerTest, ACheckMeetingAStalledNetworkManagerLeavesTheEventLoopTurning)
{
    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    std::string error;
    ASSERT_TRUE(parts.Build({.connected = false, .ssoTemplate = ""}, error)) << error;
    // NetworkManager's provider in place of the simulated one.
    const fs::path folder = parts.installation->Path();
    fs::copy_file(NVX_WLAN_NETWORKMANAGER, folder / NVXWLAN_LIBRARY_NAME, fs::copy_options::overwrite_existing);
    std::ofstream(folder / "settings.ini", std::ios::app) << "\n" << kShortBound;
    MessageRecorder messages;
    FakeClock clock{2024, 6, 1, 12, 0, 0};
    RecordingShell shell;
    FakeBrowserWidget* browser = nullptr;
    LocalPrivileged helper(clock);
    auto window = std::make_unique<CNVXClientWinDlg>(FakeBrowserFactory(&browser), nullptr,
                                                     SessionFakes{&clock, &shell, &helper.operations});
    ASSERT_TRUE(window->OnInitDialog());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    peer.Freeze();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);

    const auto read = [&] {
        window->Timers().SetTimer(TIMER_CHECK, 0);
        return QTest::qWaitFor([&] { return window->Session().RequestRunning(); }, 5000);
    };
    ASSERT_TRUE(read());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Session().RequestRunning(); }, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kShortBoundTime);
    // The loop turned all the while.
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(window->StatusText(), QString::fromUtf16(kStatusOffline.data(), kStatusOffline.size()));
    EXPECT_EQ(window->Timers().Interval(TIMER_CHECK), kCheckAgainDelayMs);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(read());
    const auto closing = std::chrono::steady_clock::now();
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(300));
    // The read ends at its bound after the window: its answer is dropped.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
    EXPECT_TRUE(messages.messages.empty());
    peer.Thaw();
}

}  // namespace
