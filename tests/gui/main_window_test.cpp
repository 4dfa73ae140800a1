/*
 * Runs the main window against a fake browser and checks its menus, layout, status colours, keys,
 * navigation, start and end. FakeBrowserFactory(&browser) hands the fixture a pointer to the
 * browser of the window being built; tests read the recorded calls from it and send events to the
 * window through browser->events. The start tests add an installation on disk and local privileged
 * operations, then call OnInitDialog themselves or let RunMainWindow do the run. Where a call
 * blocks in a modal loop, a timer queued beforehand acts from inside it.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <filesystem>

#include "base/paths.h"
#include "base/string_table.h"
#include "content/content_manager.h"
#include "platform/shell.h"
#include "session/dashboard_pages.h"
#include "support/fake_browser_widget.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/log_recorder.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "ui/finder_window.h"
#include "ui/program.h"
#include "ui/status_colour.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }

    // Null until a window is built with FakeBrowserFactory(&browser). A test that builds several
    // windows gets the newest one's browser here, and tests use it only while that window lives.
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
        const char* shortcut = "";
    };
    // The complete menu bar in its order. Sizes and positions are compared, so a command that is
    // added, moved or renamed in the window has to be changed here as well.
    const std::vector<std::pair<QString, std::vector<Item>>> expected = {
        {"&File",
         {{"&Connect Now", ID_FILE_CONNECT_NOW, "F5"},
          {"&Work Offline", ID_FILE_WORK_OFFLINE},
          {"", 0},
          {"E&xit", ID_FILE_EXIT, "Ctrl+Q"}}},
        {"&Configure EQA", {{"&Create...", ID_CONFIGURE_EQA_CREATE}, {"&Remove", ID_CONFIGURE_EQA_REMOVE}}},
        {"&History",
         {{"H&ome", ID_HISTORY_HOME},
          {"", 0},
          {"Go &Back", ID_HISTORY_GO_BACK, "Alt+Left"},
          {"Go &Forward", ID_HISTORY_GO_FORWARD, "Alt+Right"}}},
        {"&Tools", {{"&Wi-Fi Finder", ID_TOOLS_WIFI_FINDER, "Ctrl+F"}}},
        {"&Help", {{"&About", ID_HELP_ABOUT}}},
    };
    const QList<QAction*> menus = bar->actions();
    // ASSERT and not EXPECT, because the loop indexes both lists by the same number.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), expected[m].first);
        // Within a menu no two items share a mnemonic.
        QSet<QChar> mnemonics;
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
            const qsizetype amp = items[i]->text().indexOf(u'&');
            // The character after the ampersand is read next, so there must be one. In "Go &Back"
            // it stands at 3 and the mnemonic at 4, kept as "b" so that upper and lower case count
            // as the same key.
            ASSERT_GE(amp, 0);
            EXPECT_FALSE(mnemonics.contains(items[i]->text().at(amp + 1).toLower()));
            mnemonics.insert(items[i]->text().at(amp + 1).toLower());
            EXPECT_EQ(items[i]->data().toInt(), item.id);
            // The id leads to the action and the action carries the id: handlers and tests can go
            // either way.
            EXPECT_EQ(window.MenuCommand(item.id), items[i]);
            // An action without a shortcut has an empty key sequence, which compares equal to the
            // default "".
            EXPECT_EQ(items[i]->shortcut().toString(), QString::fromLatin1(item.shortcut));
            // No item starts marked; Back and Forward wait for history.
            EXPECT_EQ(items[i]->isEnabled(), item.id != ID_HISTORY_GO_BACK && item.id != ID_HISTORY_GO_FORWARD);
            EXPECT_FALSE(items[i]->isChecked());
        }
    }
}

TEST_F(MainWindowTest, TemplateSizeAndCaption)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    EXPECT_EQ(window.windowTitle(), "Nuvella Connect");
    // Without an argument the template size is that for the user's font, so this holds at any text
    // size.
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
    // The controls are placed when the resize event is handled, so their geometry is read only
    // after it.
    QCoreApplication::processEvents();

    const QSize client = window.ClientArea()->size();
    // Makes sure the window did shrink; with the template's height still in force, the checks
    // below would say nothing about resizing.
    ASSERT_LT(client.height(), TemplateClientSize().height());
    const QRect service = window.ServiceLogoControl()->geometry();
    const QRect operatorLogo = window.OperatorLogoControl()->geometry();
    const QRect status = window.StatusControl()->geometry();
    const QRect browserPlace = window.BrowserWidget()->geometry();
    for (const QRect& bottomControl : {service, operatorLogo, status})
        EXPECT_EQ(bottomControl.y() + bottomControl.height(), client.height());
    // The gap of 3 and the indent of 10 are written as numbers. The layout tests use the
    // constants, so a change of kBrowserGap or kStatusIndent fails here and not there.
    EXPECT_EQ(browserPlace, QRect(0, 0, client.width(), client.height() - service.height() - 3));
    EXPECT_EQ(operatorLogo.x(), service.x() + service.width());
    EXPECT_EQ(status.x(), operatorLogo.x() + operatorLogo.width() + 10);
    EXPECT_EQ(service.size(), kLogoSize);
    // The client area lies below the menu bar.
    EXPECT_GE(window.ClientArea()->y(), window.findChild<QMenuBar*>()->height());
}

// A light palette and a dark one, as desktop themes give them.
QPalette ThemePalette(bool dark)
{
    // Starts from the style's palette and not the application's, which the test replaces with the
    // result of this very function.
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, QColor(0x24, 0x24, 0x24));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, QColor(0xee, 0xee, 0xee));
    }
    return palette;
}

TEST_F(MainWindowTest, StatusTextKeepsItsHueAndReadsInLightAndDarkPalettes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(ThemePalette(dark));
        CNVXClientWinDlg window(FakeBrowserFactory(&browser));
        QLabel* status = window.StatusControl();
        const QColor background = status->palette().color(QPalette::Window);
        // The label must take its background from the theme; otherwise the contrast below would be
        // measured against a colour the user does not see.
        EXPECT_EQ(background, ThemePalette(dark).color(QPalette::Window));
        for (const bool online : {true, false}) {
            window.RepaintStatus(online);
            const QColor text = status->palette().color(QPalette::WindowText);
            // 120 is green and 240 is blue on the hue circle. To be readable the colour may become
            // lighter or darker, but online and offline must stay green and blue.
            EXPECT_EQ(text.hslHue(), online ? 120 : 240) << text.name().toStdString();
            // 4.5 to 1 is the usual accessibility minimum for text of normal size.
            EXPECT_GE(ContrastRatio(text, background), 4.5) << text.name().toStdString();
        }
        // A theme changed while the window is up: the colour follows it.
        QApplication::setPalette(ThemePalette(!dark));
        // Palette changes reach the widgets as events, so the label has its new colour only after
        // they are processed. The loop above ended with offline, so it is the blue text that is
        // checked on the opposite background.
        QApplication::processEvents();
        EXPECT_GE(
            ContrastRatio(status->palette().color(QPalette::WindowText), status->palette().color(QPalette::Window)),
            4.5);
        // Back to this round's palette, so that the menu bar is checked in the one the trace
        // names.
        QApplication::setPalette(ThemePalette(dark));
        QApplication::processEvents();
        // The menu bar follows the palette: its text reads on its background.
        const QPalette bar = window.findChild<QMenuBar*>()->palette();
        EXPECT_GE(ContrastRatio(bar.color(QPalette::WindowText), bar.color(QPalette::Window)), 4.5);
        // Smooth strokes: the colour holds without cutting the letters' edges.
        EXPECT_NE(status->font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    }
    // The palette belongs to the application and would otherwise stay for the tests that follow.
    QApplication::setPalette(QApplication::style()->standardPalette());
}

TEST_F(MainWindowTest, ContrastRatioMatchesKnownPairs)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: black on white gives
    // 1.05 / 0.05 = 21, equal colours give 1. Pure green on white reaches just 1.37, which is why
    // the status text cannot use it as it is on a light theme, while pure blue has 8.59.
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0, 255, 0), Qt::white, 1.37},
        {QColor(0, 0, 255), Qt::white, 8.59},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

TEST_F(MainWindowTest, StatusTextIsDrawnInItsColour)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Smoothed letters blend into the background: look for strongly
    // coloured pixels of the hue.
    const auto hasHue = [&](int hue) {
        const QImage image = window.StatusControl()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Grey pixels have no hue and Qt reports -1 for them; the saturation test, on a
                // scale to 255, drops them first. Hues may be off by 10 degrees, which is far less
                // than the 120 between the two status colours.
                if (pixel.hslSaturation() > 128 && std::abs(pixel.hslHue() - hue) <= 10)
                    return true;
            }
        return false;
    };
    // A new window is offline, hence blue before the first RepaintStatus.
    EXPECT_TRUE(hasHue(240));
    EXPECT_FALSE(hasHue(120));
    window.RepaintStatus(true);
    EXPECT_TRUE(hasHue(120));
    EXPECT_FALSE(hasHue(240));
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
        // Queued before exec() and run by its event loop, once the window is up. exec() does not
        // return until the action has ended the run.
        QTimer::singleShot(0, &window, [&] {
            window.activateWindow();
            window.setFocus();
            c.act(window);
        });
        // A run that does not end would hang: end it after a while as a failure.
        QTimer::singleShot(5000, &window, [&] { window.done(-7); });
        result = window.exec();
        // A run cut off by the 5 second timer returns -7, which is no case's result, so the
        // failure shows here.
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
    // Only a plain Escape ends the run; with Shift held it is a different key to the window.
    QTest::keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, GoBackAndForwardFollowTheCommandStates)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    const auto offered = [&window] {
        return std::pair(window.MenuCommand(ID_HISTORY_GO_BACK)->isEnabled(),
                         window.MenuCommand(ID_HISTORY_GO_FORWARD)->isEnabled());
    };
    // At the start of the history they do nothing and are not offered.
    EXPECT_EQ(offered(), std::pair(false, false));
    // Called directly, past the disabled menu items: the handlers have to check the history state
    // themselves.
    window.OnGoBack();
    window.OnGoForward();
    EXPECT_EQ(browser->backCalls + browser->forwardCalls, 0);

    browser->events->CommandStateChange(CSC_NAVIGATEBACK, true);
    EXPECT_TRUE(window.canGoBack);
    EXPECT_FALSE(window.canGoForward);
    EXPECT_EQ(offered(), std::pair(true, false));
    // trigger() does nothing on a disabled action. Back is enabled and reaches the browser;
    // Forward is not, so its count stays 0.
    window.MenuCommand(ID_HISTORY_GO_BACK)->trigger();
    window.MenuCommand(ID_HISTORY_GO_FORWARD)->trigger();
    EXPECT_EQ(browser->backCalls, 1);
    EXPECT_EQ(browser->forwardCalls, 0);

    // The browser reports the two directions in separate events, and one must not change the
    // other's state.
    browser->events->CommandStateChange(CSC_NAVIGATEBACK, false);
    browser->events->CommandStateChange(CSC_NAVIGATEFORWARD, true);
    browser->events->CommandStateChange(0x7FFFFFFF, false);  // other commands are ignored
    EXPECT_EQ(offered(), std::pair(false, true));
    window.OnGoBack();
    window.OnGoForward();
    EXPECT_EQ(browser->backCalls, 1);
    EXPECT_EQ(browser->forwardCalls, 1);
    EXPECT_TRUE(window.canGoForward);
}

// The shortcuts, pressed as a user would in the active window.
TEST_F(MainWindowTest, ShortcutsQuitGoBackAndForwardAndOpenTheFinderSearch)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    window.show();
    window.activateWindow();
    // Shortcuts are matched against the active window, so the key clicks would be lost before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Both start disabled, and a disabled action does not answer its shortcut.
    browser->events->CommandStateChange(CSC_NAVIGATEBACK, true);
    browser->events->CommandStateChange(CSC_NAVIGATEFORWARD, true);
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser->backCalls, 1);
    QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(browser->forwardCalls, 1);
    // Without history the keys do nothing.
    browser->events->CommandStateChange(CSC_NAVIGATEBACK, false);
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser->backCalls, 1);

    QString focusWindow;
    bool focusIsTheSearchBox = false;
    // Ctrl+F opens the Finder as a modal window, so the key click below returns only when the
    // Finder has closed. This timer is queued first and runs inside the Finder's own loop, where
    // it looks at the focus and closes it.
    QTimer::singleShot(0, [&] {
        QWidget* finder = QApplication::activeModalWidget();
        // The list is read first; then the search box takes the focus.
        EXPECT_TRUE(
            QTest::qWaitFor([finder] { return finder && qobject_cast<QLineEdit*>(finder->focusWidget()); }, 20000));
        QWidget* focus = finder ? finder->focusWidget() : nullptr;
        if (focus) {
            // Copied into the outer variables, because the Finder and its widgets are not to be
            // touched after it has closed.
            focusWindow = focus->window()->windowTitle();
            focusIsTheSearchBox = focus == static_cast<CWiFiFinderDlg*>(finder)->Control(IDC_FINDER_SEARCH);
        }
        // Reached even if the checks above fail, as EXPECT does not leave the lambda. A Finder
        // left open would keep the key click from returning.
        if (auto* dialog = qobject_cast<QDialog*>(finder))
            dialog->reject();
    });
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focusWindow, "Wi-Fi Finder");
    EXPECT_TRUE(focusIsTheSearchBox);

    // Offscreen, the window that a closed modal one leaves is made active by hand.
    QApplication::setActiveWindow(&window);
    // Created after the Finder part, so it counts nothing but the end that Ctrl+Q brings.
    QSignalSpy finished(&window, &QDialog::finished);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, AboutShowsTheVersionTheLicenceAndTheGuide)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The message box blocks trigger() until it is closed, so this runs in the box's loop. Text
    // and icon are copied out because the box is not available once trigger() has returned.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    window.MenuCommand(ID_HELP_ABOUT)->trigger();
    EXPECT_TRUE(text.contains(QStringLiteral("Nuvella Connect</b> 1."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Licensed to the holders of a Nuvella service account")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("href=\"file:///usr/share/doc/nuvella-connect/README.md#using-nuvella-connect\"")));
    EXPECT_EQ(icon, QMessageBox::Information);
}

TEST_F(MainWindowTest, EveryNavigationProceeds)
{
    CNVXClientWinDlg window(FakeBrowserFactory(&browser));
    for (const bool topLevel : {true, false}) {
        // An in and out argument: it goes in false, and true on return would stop the navigation.
        // A dashboard page proceeds in the main frame and in a subframe; the web link in a later
        // test comes back as true.
        bool cancel = false;
        browser->events->BeforeNavigate2(topLevel, u"file:///x/dashboard/html/online.htm", cancel);
        EXPECT_FALSE(cancel);
    }
}

// For tests that go through the start-up. fakes points into helper and is declared after it;
// passed to the window, it makes the privileged operations run locally and not over the system
// bus.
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
    // Called by hand, without exec(), so that the result and the state right after the start can
    // be checked.
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_NE(TheContentManager(), nullptr);
    ASSERT_NE(TheContentManager()->GetConfig(), nullptr);
    // Compares the whole list: the start makes exactly one navigation.
    EXPECT_EQ(browser->navigations, std::vector<std::u16string>{PageUrl(kOfflinePage)});
    EXPECT_TRUE(std::filesystem::exists(installation.Path() / "dashboard/html/offline.htm"));
    // The interval is in milliseconds, so the check comes once a second.
    EXPECT_EQ(window.Timers().Interval(TIMER_CHECK), 1000);
    EXPECT_FALSE(window.windowIcon().isNull());
}

// A link the default browser cannot open is not met with silence: the user
// reads why, and the journal has the host and nothing more of the address.
TEST_F(MainWindowStartTest, ALinkThatDoesNotOpenIsTold)
{
    // A script in the browser's place that repeats the address on stderr and fails. With the
    // address in its output, the last check shows that the journal does not take it over.
    const auto opener = installation.Write("failing-opener", "#!/bin/sh\necho \"cannot open $1\" >&2\nexit 4\n");
    // The file must be executable, or the test would see a script that cannot start and not one
    // that fails.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    SetBrowserOpenerForTesting(opener.string());
    LogRecorder log;
    MessageRecorder messages;
    CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
    ASSERT_TRUE(window.OnInitDialog());
    bool cancel = false;
    browser->events->BeforeNavigate2(true, u"https://news.example/read?t=<%TOKEN%>", cancel);
    // The link was meant for the default browser, so the window's own browser must not follow it,
    // even though the opening fails.
    EXPECT_TRUE(cancel);
    // The opener is a separate process, so its failure becomes known only after BeforeNavigate2
    // has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.messages.empty(); }, 5000));
    // Put back ahead of the ASSERT below, which would leave the test early and the script in place
    // for others.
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
    // Set by hand, without a login: Home chooses its page from this flag alone. navigations[0] is
    // the page from the start, so the two commands are found at 1 and 2.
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
        // Nothing is saved by the start itself; the file appears with the destructor, at the end
        // of this scope. The content manager goes with the window too.
        EXPECT_FALSE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
    }
    EXPECT_TRUE(std::filesystem::exists(installation.Path() / "data/config1.xml"));
    EXPECT_EQ(TheContentManager(), nullptr);
}

TEST_F(MainWindowStartTest, BrokenInstallationShowsMessage108AndEndsWithExitCode1WritingNothing)
{
    // One byte of the shipped configuration changed: the installation digest fails.
    std::string config = installation.Read("data/config.xml");
    // Flipping the lowest bit always changes the byte, 0x61 to 0x60 for example, and leaves the
    // length as it was, so only a check of the content can notice it.
    config[config.size() / 2] ^= 0x01;
    installation.Write("data/config.xml", config);
    std::vector<std::filesystem::path> filesBefore;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.Path()))
        filesBefore.push_back(entry.path());

    MessageRecorder messages;
    int exitCode = -1;
    {
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        // Runs the whole way a program start takes. The failed start must end by itself, after the
        // message, and not wait for a window that was never shown.
        exitCode = RunMainWindow(window);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].owner, static_cast<void*>(&window));
        EXPECT_FALSE(window.isVisible());
        // Checked inside the scope, while the window and its browser still exist.
        EXPECT_TRUE(browser->navigations.empty());
    }
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(messages.messages[0].caption, LoadResourceString(IDS_APP_TITLE));
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_FILES_MISSING));
    EXPECT_EQ(messages.messages[0].style, MB_OK);

    std::vector<std::filesystem::path> filesAfter;
    // Read after the window has been destroyed, since that is when a good start saves its
    // configuration. Paths are compared, so a file created or removed on the way would show.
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
    // The start stops here with false; the message is the same as for a damaged file, as both mean
    // that the installation cannot be used.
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
        // Built without fakes, unlike in the other start tests, so that the rebuild really goes
        // over the system bus.
        CNVXClientWinDlg window(FakeBrowserFactory(&browser));
        EXPECT_FALSE(window.OnInitDialog());
    }
    // Removed before the checks, so that a failing ASSERT cannot leave the dead address to later
    // tests.
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_ADMIN_RIGHTS_NEEDED));
    // A failed rebuild must not leave a partly made folder behind.
    EXPECT_FALSE(std::filesystem::exists(installation.Path() / "dashboard"));
}

// One pixel is enough to tell the icons in these tests apart. The centre is taken from the image's
// own size, because a pixmap asked for at 32 x 32 can have more pixels on a scaled screen.
QRgb CentrePixel(const QIcon& icon)
{
    const QImage image = icon.pixmap(32, 32).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST_F(MainWindowStartTest, IconComesFromMainIcoBesideTheProgram)
{
    QImage red(32, 32, QImage::Format_ARGB32);
    // One colour all over, so the centre is the same whatever scaling the icon goes through.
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
    // The missing file has to come first: once written, the broken one stays for the rest of the
    // test.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "missing");
        if (broken)
            installation.Write("main.ico", "this is no icon");
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, fakes);
        // OnInitDialog is not called here: the constructor has already loaded the icon, with the
        // built-in one in place of a file that is absent or unreadable.
        EXPECT_FALSE(window.icon.isNull());
        EXPECT_EQ(CentrePixel(window.icon), builtIn);
    }
}

TEST_F(MainWindowStartTest, ShippedMainIcoIsAValidIcon)
{
    const std::filesystem::path shipped = std::filesystem::path(NVX_SOURCE_DIR) / "resources/install/main.ico";
    // Takes the icon from the source tree and puts it where LoadMainIcon looks, so the real file
    // is tested and not a picture made by the test.
    installation.Write("main.ico", ReadWholeFile(shipped));
    const QIcon icon = LoadMainIcon();
    // The sizes are those stored in the file. If it could not be read, the built-in icon's sizes
    // would be compared instead.
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
}

}  // namespace
