#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "base/paths.h"
#include "base/string_table.h"
#include "content/content_manager.h"
#include "platform/shell.h"
#include "session/dashboard_pages.h"
#include "support/local_privileged.h"
#include "support/fake_browser_widget.h"
#include "support/installation.h"
#include "support/log_recorder.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "ui/program.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }

    FakeBrowserWidget* browser = nullptr;
};

std::u16string PageUrl(std::u16string_view page)
{
    return MakeFileUrlBesideExe(page);
}

TEST_F(MainWindowTest, MenuHoldsEveryCommandWithItsId)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    QMenuBar* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);

    struct Item {
        const char* text;
        int id;  // 0: separator
    };
    const std::vector<std::pair<QString, std::vector<Item>>> expected = {
        {"&File", {{"Work Offline", ID_FILE_WORK_OFFLINE}, {"", 0}, {"Exit", ID_FILE_EXIT}}},
        {"&Configure EQA", {{"Create...", ID_CONFIGURE_EQA_CREATE}, {"Remove", ID_CONFIGURE_EQA_REMOVE}}},
        {"&History",
         {{"Home", ID_HISTORY_HOME}, {"", 0}, {"Go Back", ID_HISTORY_GO_BACK}, {"Go Forward", ID_HISTORY_GO_FORWARD}}},
        {"&Tools", {{"Wi-Fi Finder", ID_TOOLS_WIFI_FINDER}}},
    };
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), expected[m].first);
        ASSERT_NE(menus[m]->menu(), nullptr);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size())) << m;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& item = expected[m].second[i];
            SCOPED_TRACE(item.text);
            EXPECT_EQ(items[i]->isSeparator(), item.id == 0);
            if (item.id == 0)
                continue;
            EXPECT_EQ(items[i]->text(), QString::fromLatin1(item.text));
            EXPECT_EQ(items[i]->data().toInt(), item.id);
            EXPECT_EQ(window.MenuCommand(item.id), items[i]);
            // No item starts marked or disabled.
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_FALSE(items[i]->isChecked());
        }
    }
}

TEST_F(MainWindowTest, TemplateSizeAndCaption)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    EXPECT_EQ(window.windowTitle(), "Nuvella Connect");
    EXPECT_EQ(window.ClientArea()->size(), TemplateClientSize());
    EXPECT_EQ(window.ServiceLogoControl()->size(), kLogoSize);
    EXPECT_EQ(window.OperatorLogoControl()->size(), kLogoSize);
    EXPECT_FALSE(window.ServiceLogoControl()->pixmap().isNull());
    EXPECT_FALSE(window.OperatorLogoControl()->pixmap().isNull());
    EXPECT_EQ(window.StatusText(), "Offline");
}

TEST_F(MainWindowTest, MakingTheWindowSmallerKeepsTheStatusLineAtTheBottom)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(420, 260);
    QCoreApplication::processEvents();

    const QSize client = window.ClientArea()->size();
    ASSERT_LT(client.height(), TemplateClientSize().height());
    const QRect service = window.ServiceLogoControl()->geometry();
    const QRect operatorLogo = window.OperatorLogoControl()->geometry();
    const QRect status = window.StatusControl()->geometry();
    const QRect browserPlace = window.BrowserWidget()->geometry();
    for (const QRect& bottomControl : {service, operatorLogo, status})
        EXPECT_EQ(bottomControl.y() + bottomControl.height(), client.height());
    EXPECT_EQ(browserPlace, QRect(0, 0, client.width(), client.height() - service.height() - 3));
    EXPECT_EQ(operatorLogo.x(), service.x() + service.width());
    EXPECT_EQ(status.x(), operatorLogo.x() + operatorLogo.width() + 10);
    EXPECT_EQ(service.size(), kLogoSize);
    // The client area lies below the menu bar.
    EXPECT_GE(window.ClientArea()->y(), window.findChild<QMenuBar*>()->height());
}

TEST_F(MainWindowTest, StatusTextBlueWhileOfflineGreenWhileOnlineOnWhite)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    QLabel* status = window.StatusControl();
    EXPECT_EQ(status->palette().color(QPalette::WindowText).rgb(), qRgb(0, 0, 255));
    EXPECT_EQ(status->palette().color(QPalette::Window).rgb(), qRgb(255, 255, 255));

    window.SetStatusText("Online");
    window.RepaintStatus(true);
    EXPECT_EQ(status->palette().color(QPalette::WindowText).rgb(), qRgb(0, 255, 0));
    EXPECT_EQ(window.StatusText(), "Online");

    window.RepaintStatus(false);
    EXPECT_EQ(status->palette().color(QPalette::WindowText).rgb(), qRgb(0, 0, 255));

    for (QWidget* control : {window.ClientArea(), static_cast<QWidget*>(window.ServiceLogoControl()),
                             static_cast<QWidget*>(window.OperatorLogoControl())}) {
        EXPECT_TRUE(control->autoFillBackground());
        EXPECT_EQ(control->palette().color(QPalette::Window).rgb(), qRgb(255, 255, 255));
    }
}

TEST_F(MainWindowTest, StatusTextIsDrawnInItsColour)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto hasColour = [&](QRgb colour) {
        const QImage image = window.StatusControl()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(qRgb(0, 0, 255)));
    EXPECT_FALSE(hasColour(qRgb(0, 255, 0)));
    window.RepaintStatus(true);
    EXPECT_TRUE(hasColour(qRgb(0, 255, 0)));
}

// Escape, Enter, the close box and File > Exit all end the window's run.
TEST_F(MainWindowTest, EscapeEnterCloseAndExitEndTheRun)
{
    struct Case {
        const char* name;
        std::function<void(CNVXClientWinDlg&)> act;
        int result;
    };
    const Case cases[] = {
        {"Escape", [](CNVXClientWinDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }, IDCANCEL},
        {"Enter", [](CNVXClientWinDlg& w) { QTest::keyClick(&w, Qt::Key_Return); }, IDOK},
        {"keypad Enter", [](CNVXClientWinDlg& w) { QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier); }, IDOK},
        {"close box", [](CNVXClientWinDlg& w) { w.close(); }, IDCANCEL},
        {"Exit", [](CNVXClientWinDlg& w) { w.MenuCommand(ID_FILE_EXIT)->trigger(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNVXClientWinDlg window(FakeBrowserFactory(&browser));
        int result = -1;
        QTimer::singleShot(0, &window, [&] {
            window.activateWindow();
            window.setFocus();
            c.act(window);
        });
        // A run that does not end would hang: end it after a while as a failure.
        QTimer::singleShot(5000, &window, [&] { window.done(-7); });
        result = window.exec();
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(MainWindowTest, OtherKeysDoNotCloseTheWindow)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    QSignalSpy finished(&window, &QDialog::finished);
    QTest::keyClick(&window, Qt::Key_A);
    QTest::keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, GoBackAndForwardFollowTheCommandStates)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    // At the start of the history they do nothing.
    window.MenuCommand(ID_HISTORY_GO_BACK)->trigger();
    window.MenuCommand(ID_HISTORY_GO_FORWARD)->trigger();
    EXPECT_EQ(browser->backCalls + browser->forwardCalls, 0);

    browser->events->CommandStateChange(CSC_NAVIGATEBACK, true);
    EXPECT_TRUE(window.canGoBack);
    EXPECT_FALSE(window.canGoForward);
    window.MenuCommand(ID_HISTORY_GO_BACK)->trigger();
    window.MenuCommand(ID_HISTORY_GO_FORWARD)->trigger();
    EXPECT_EQ(browser->backCalls, 1);
    EXPECT_EQ(browser->forwardCalls, 0);

    browser->events->CommandStateChange(CSC_NAVIGATEBACK, false);
    browser->events->CommandStateChange(CSC_NAVIGATEFORWARD, true);
    browser->events->CommandStateChange(0x7FFFFFFF, false);  // other commands are ignored
    window.MenuCommand(ID_HISTORY_GO_BACK)->trigger();
    window.MenuCommand(ID_HISTORY_GO_FORWARD)->trigger();
    EXPECT_EQ(browser->backCalls, 1);
    EXPECT_EQ(browser->forwardCalls, 1);
    EXPECT_TRUE(window.canGoForward);
}

TEST_F(MainWindowTest, EveryNavigationProceeds)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    for (const bool topLevel : {true, false}) {
        bool cancel = false;
        browser->events->BeforeNavigate2(topLevel, u"file:///x/dashboard/html/online.htm", cancel);
        EXPECT_FALSE(cancel);
    }
}

class MainWindowStartTest : public MainWindowTest {
protected:
    TestInstallation installation;
    LocalPrivileged helper;
    const SessionFakes fakes{.privileged = &helper.operations};
};

TEST_F(MainWindowStartTest, StartShowsTheOfflinePageAndStartsTheCheckTimer)
{
    MessageRecorder messages;
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_NE(TheContentManager(), nullptr);
    ASSERT_NE(TheContentManager()->GetConfig(), nullptr);
    EXPECT_EQ(browser->navigations, std::vector<std::u16string>{PageUrl(kOfflinePage)});
    EXPECT_TRUE(std::filesystem::exists(installation.Path() / "dashboard/html/offline.htm"));
    EXPECT_EQ(window.Timers().Interval(TIMER_CHECK), 1000);
    EXPECT_FALSE(window.windowIcon().isNull());
}

// A link the default browser cannot open is not met with silence: the user
// reads why, and the journal has the host and nothing more of the address.
TEST_F(MainWindowStartTest, ALinkThatDoesNotOpenIsTold)
{
    const auto opener = installation.Write("failing-opener", "#!/bin/sh\necho \"cannot open $1\" >&2\nexit 4\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    SetBrowserOpenerForTesting(opener.string());
    LogRecorder log;
    MessageRecorder messages;
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    ASSERT_TRUE(window.OnInitDialog());
    bool cancel = false;
    browser->events->BeforeNavigate2(true, u"https://news.example/read?t=<%TOKEN%>", cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.messages.empty(); }, 5000));
    SetBrowserOpenerForTesting({});
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_LINK_NOT_OPENED));
    EXPECT_EQ(messages.messages[0].caption, u"Nuvella Connect");
    const std::string text = log.Text();
    EXPECT_NE(text.find("a link to news.example could not be opened in the default browser"), std::string::npos);
    EXPECT_EQ(text.find("read?t="), std::string::npos);
}

TEST_F(MainWindowStartTest, HomeShowsThePageOfTheSessionState)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    ASSERT_TRUE(window.OnInitDialog());
    window.MenuCommand(ID_HISTORY_HOME)->trigger();
    window.Session().isOnline = true;
    window.MenuCommand(ID_HISTORY_HOME)->trigger();
    ASSERT_EQ(browser->navigations.size(), 3u);
    EXPECT_EQ(browser->navigations[1], PageUrl(kOfflinePage));
    EXPECT_EQ(browser->navigations[2], PageUrl(kOnlinePage));
}

TEST_F(MainWindowStartTest, DestroyingTheWindowSavesTheConfiguration)
{
    {
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        ASSERT_TRUE(window.OnInitDialog());
        EXPECT_FALSE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
    }
    EXPECT_TRUE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
    EXPECT_EQ(TheContentManager(), nullptr);
}

TEST_F(MainWindowStartTest, BrokenInstallationShowsMessage108AndEndsWithExitCode1WritingNothing)
{
    // One byte of the shipped configuration changed: the installation digest fails.
    std::string config = installation.Read("data/config.xml");
    config[config.size() / 2] ^= 0x01;
    installation.Write("data/config.xml", config);
    std::vector<std::filesystem::path> filesBefore;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.Path()))
        filesBefore.push_back(entry.path());

    MessageRecorder messages;
    int exitCode = -1;
    {
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        exitCode = RunMainWindow(window);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].owner, static_cast<void*>(&window));
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(browser->navigations.empty());
    }
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(messages.messages[0].caption, LoadResourceString(IDS_APP_TITLE));
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_FILES_MISSING));
    EXPECT_EQ(messages.messages[0].style, MB_OK);

    std::vector<std::filesystem::path> filesAfter;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.Path()))
        filesAfter.push_back(entry.path());
    EXPECT_EQ(filesAfter, filesBefore);
}

TEST_F(MainWindowStartTest, DashboardThatCannotBeInstalledShowsMessage108)
{
    // A file where the dashboard folder belongs cannot be replaced by the pages.
    installation.Write("dashboard", "not a folder");
    MessageRecorder messages;
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    EXPECT_FALSE(window.OnInitDialog());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_FILES_MISSING));
}

TEST_F(MainWindowStartTest, DashboardThatTheHelperCannotRebuildShowsMessage120)
{
    // The window's own way to the helper, with no bus to reach it on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/nuvella-test-bus");
    MessageRecorder messages;
    {
        CNVXClientWinDlg window(FakeBrowserFactory(&browser));
        EXPECT_FALSE(window.OnInitDialog());
    }
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_ADMIN_RIGHTS_NEEDED));
    EXPECT_FALSE(std::filesystem::exists(installation.Path() / "dashboard"));
}

QRgb CentrePixel(const QIcon& icon)
{
    const QImage image = icon.pixmap(32, 32).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST_F(MainWindowStartTest, IconComesFromMainIcoBesideTheProgram)
{
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString((installation.Path() / "main.ico").string()), "ICO"));
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_EQ(CentrePixel(window.windowIcon()), qRgb(200, 0, 0));
}

TEST_F(MainWindowStartTest, MissingOrBrokenMainIcoGivesTheBuiltInIcon)
{
    const QRgb builtIn = CentrePixel(QIcon(":/ui/app_icon.png"));
    ASSERT_NE(builtIn, qRgb(0, 0, 0));
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "missing");
        if (broken)
            installation.Write("main.ico", "this is no icon");
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        EXPECT_FALSE(window.icon.isNull());
        EXPECT_EQ(CentrePixel(window.icon), builtIn);
    }
}

TEST_F(MainWindowStartTest, ShippedMainIcoIsAValidIcon)
{
    const std::filesystem::path shipped = std::filesystem::path(NVX_SOURCE_DIR) / "resources/install/main.ico";
    installation.Write("main.ico", ReadWholeFile(shipped));
    const QIcon icon = LoadMainIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
}

}  // namespace
