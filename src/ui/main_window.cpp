/*
 * Runs the main window: it builds the menu, logos, status line and hosted browser, and hands
 * commands, timer ticks, navigation and network events to the session. The constructor makes the
 * widgets and then the session, but OnInitDialog starts the session only after the configuration
 * and dashboard checks succeed. initialised_ records that success and decides whether navigation
 * is judged and whether the configuration is saved at the end. Menu actions carry their command
 * ids as data, which is how OnCommand is fed and how MenuCommand finds them again. The destructor
 * undoes the set-up in a fixed order, so that nothing calls into a part already gone.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>

#include "app/message_box.h"
#include "base/paths.h"
#include "base/step_log.h"
#include "base/string_table.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "ui/about_box.h"
#include "ui/accessible_roles.h"
#include "ui/browser_control.h"
#include "ui/finder_window.h"
#include "ui/setup_wizard_window.h"
#include "ui/status_colour.h"

namespace {

// Not owned: it points into the window that last ran OnInitDialog, and that window's destructor
// clears it.
CContentManager* g_contentManager = nullptr;

// Resources of the program itself: bitmaps 132 and 161, icon 160.
const char* const kServiceLogoResource = ":/ui/service_logo.png";
const char* const kOperatorLogoResource = ":/ui/operator_logo.png";
const char* const kBuiltInIconResource = ":/ui/app_icon.png";

// The icon theme's name of the program's icon, as the desktop entry has it.
const char* const kThemeIconName = "example.nuvella.Connect";

// Only the corner of the place is taken from the caller. A bitmap that does not load still gets an
// area of kLogoSize, so the layout has a real rectangle to work with.
QLabel* MakeBitmapControl(QWidget* parent, const char* resource, const QPoint& place, const QString& name)
{
    auto* label = new QLabel(parent);
    const QPixmap bitmap(QString::fromLatin1(resource));
    label->setPixmap(bitmap);
    label->setAccessibleName(name);
    SetAccessibleRole(label, QAccessible::Graphic);
    // A bitmap control takes the size of its bitmap.
    label->setGeometry(QRect(place, bitmap.isNull() ? kLogoSize : bitmap.size()));
    return label;
}

}  // namespace

// Null before a window's OnInitDialog and after that window is destroyed.
CContentManager* TheContentManager()
{
    return g_contentManager;
}

// Both members of the result are the same object, once as the widget to place and once as the
// browser to command. Deleting the widget therefore ends both pointers.
HostedBrowser MakeWebEngineBrowser(QWidget* parent, IBrowserEvents* events)
{
    auto* control = new CExplorer1(parent);
    control->SetEvents(events);
    return HostedBrowser{control, control};
}

// A readable main.ico in the program's folder wins over the built-in icon, which is also the
// answer when the file opens but no image in it decodes.
QIcon LoadMainIcon()
{
    const QString path = QString::fromStdU16String(GetExeFolder() + u"/main.ico");
    QImageReader reader(path);
    if (reader.canRead()) {
        QIcon icon;
        // An icon file holds several sizes; take each.
        for (int i = 0; i < reader.imageCount() || i == 0; ++i) {
            // The reader already stands at the first image, so only later ones need a jump. The
            // loop makes one attempt even when the count is reported as 0, and a failed jump keeps
            // the sizes gathered so far.
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage image = reader.read();
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
        if (!icon.isNull())
            return icon;
    }
    return QIcon(QString::fromLatin1(kBuiltInIconResource));
}

// The theme's icon comes first and LoadMainIcon is the fallback. Being an argument, the fallback
// is loaded even when the theme has the icon.
QIcon LoadWindowIcon()
{
    return QIcon::fromTheme(QString::fromLatin1(kThemeIconName), LoadMainIcon());
}

// A test's operations are wrapped by aliasing an empty shared_ptr: the pointer holds the address
// but owns nothing, so it never deletes the object. OnTimer uses session_ without a check, so no
// timer may fire before the session is made at the end of the body.
CNVXClientWinDlg::CNVXClientWinDlg(BrowserFactory makeBrowser, QWidget* parent, SessionFakes fakes)
    : QDialog(parent),
      icon(LoadWindowIcon()),
      timers_([this](int id) { OnTimer(id); }),
      contentManager_(std::make_unique<CContentManager>()),
      // A test's operations belong to the test, which outlives the window.
      privileged_(fakes.privileged ? std::shared_ptr<IPrivilegedOperations>(std::shared_ptr<void>(), fakes.privileged)
                                   : std::make_shared<CHelperClient>()),
      wlan_(std::make_shared<CWlanApi>())
{
    setWindowTitle(QStringLiteral("Nuvella Connect"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // The program's frame, not a dialog of another window.
    SetAccessibleRole(this, QAccessible::Window);

    // The menu comes first: a history state reported while the browser is being made leads to
    // EnableHistoryCommands, which reads menuBar_.
    BuildMenu();
    BuildControls(makeBrowser);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);

    const QSize client = TemplateClientSize();
    // The menu bar lies inside the dialog's own layout, so its height is added; otherwise client_
    // would open shorter than the template by that much.
    resize(client.width(), client.height() + menuBar_->sizeHint().height());

    // The clock's sleeps are taken on workers only.
    IClock& clock = fakes.clock ? *fakes.clock : SystemClock();
    contentManager_->SetClock(&clock);
    // Made after BuildControls, which sets browser_. That pointer is still null here when no
    // factory was given.
    session_ = std::make_unique<COnlineSession>(SessionParts{*this, timers_, browser_,
                                                             fakes.shell ? *fakes.shell : desktopShell_, clock, wlan_,
                                                             *contentManager_, privileged_, work_});
}

CNVXClientWinDlg::~CNVXClientWinDlg()
{
    // The network handlers call session_ unchecked, so they must go before it does.
    networkEvents_.reset();
    // The removal's completion writes to this window, so its token is cancelled before anything is
    // taken apart.
    if (removal_)
        removal_->Cancel();
    // A window whose start-up checks failed has nothing to save.
    if (initialised_)
        OnDestroy();
    // The browser goes first: it must not raise events into a window that
    // is being taken apart.
    delete browserWidget_;
    browserWidget_ = nullptr;
    browser_ = nullptr;
    // Cleared only if it is still this window's manager; another window may have put its own there
    // since.
    if (g_contentManager == contentManager_.get())
        g_contentManager = nullptr;
    // The session was built on *contentManager_, so it is destroyed first.
    session_.reset();
    contentManager_.reset();
    // One restore is enough for any number of open waits, because BeginWait sets the cursor only
    // for the first.
    if (waits_ > 0)
        QApplication::restoreOverrideCursor();
}

void CNVXClientWinDlg::BuildMenu()
{
    menuBar_ = new QMenuBar(this);
    // The id is kept twice: captured for OnCommand, and stored as the action's data for
    // MenuCommand to search by.
    const auto add = [this](QMenu* menu, const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return action;
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Connect Now"), ID_FILE_CONNECT_NOW)->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* workOffline = file->addAction(QStringLiteral("&Work Offline"));
    workOffline->setData(int(ID_FILE_WORK_OFFLINE));
    workOffline->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked, so neither the undo here nor
    // SetWorkOfflineCheck starts the command again. On an unticked item, a click ticks it, the
    // undo unticks it, and the command then sees the state from before the click.
    connect(workOffline, &QAction::triggered, this, [this, workOffline] {
        // The command itself moves the check mark: undo the toggle Qt made.
        workOffline->setChecked(!workOffline->isChecked());
        OnCommand(ID_FILE_WORK_OFFLINE);
    });
    file->addSeparator();
    add(file, QStringLiteral("E&xit"), ID_FILE_EXIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu* eqa = menuBar_->addMenu(QStringLiteral("&Configure EQA"));
    add(eqa, QStringLiteral("&Create..."), ID_CONFIGURE_EQA_CREATE);
    add(eqa, QStringLiteral("&Remove"), ID_CONFIGURE_EQA_REMOVE);
    QMenu* history = menuBar_->addMenu(QStringLiteral("&History"));
    add(history, QStringLiteral("H&ome"), ID_HISTORY_HOME);
    history->addSeparator();
    add(history, QStringLiteral("Go &Back"), ID_HISTORY_GO_BACK)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    add(history, QStringLiteral("Go &Forward"), ID_HISTORY_GO_FORWARD)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    QMenu* tools = menuBar_->addMenu(QStringLiteral("&Tools"));
    // The Finder opens with the focus in its search box.
    add(tools, QStringLiteral("&Wi-Fi Finder"), ID_TOOLS_WIFI_FINDER)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    add(help, QString::fromStdU16String(LoadResourceString(IDS_ABOUTBOX)), ID_HELP_ABOUT);
    EnableHistoryCommands();
}

// Also called once when the menu is built, so the two items match canGoBack and canGoForward
// before the browser has reported anything.
void CNVXClientWinDlg::EnableHistoryCommands()
{
    if (QAction* back = MenuCommand(ID_HISTORY_GO_BACK))
        back->setEnabled(canGoBack);
    if (QAction* forward = MenuCommand(ID_HISTORY_GO_FORWARD))
        forward->setEnabled(canGoForward);
}

void CNVXClientWinDlg::BuildControls(const BrowserFactory& makeBrowser)
{
    client_ = new QWidget(this);
    // The logos, status line and browser are children of client_, so the font is set here once for
    // them to inherit.
    client_->setFont(DialogFont());
    const MainWindowLayout places = TemplateLayout();

    serviceLogo_ =
        MakeBitmapControl(client_, kServiceLogoResource, places.serviceLogo.topLeft(), QStringLiteral("Nuvella logo"));
    operatorLogo_ = MakeBitmapControl(client_, kOperatorLogoResource, places.operatorLogo.topLeft(),
                                      QStringLiteral("Operator logo"));

    statusText_ = new QLabel(QStringLiteral("Offline"), client_);
    statusText_->setTextFormat(Qt::PlainText);
    // A status line: a screen reader speaks each new text.
    SetAccessibleRole(statusText_, QAccessible::StatusBar);
    statusText_->setGeometry(places.statusText);
    RepaintStatus(false);

    // Without a factory the window simply has no browser: both pointers stay null, and the code
    // that uses them checks for that.
    if (makeBrowser) {
        const HostedBrowser hosted = makeBrowser(client_, this);
        browserWidget_ = hosted.widget;
        browser_ = hosted.browser;
    }
    if (browserWidget_) {
        browserWidget_->setGeometry(places.browser);
        // A name the browser widget brought with it is kept.
        if (browserWidget_->accessibleName().isEmpty())
            browserWidget_->setAccessibleName(QStringLiteral("Dashboard"));
    }

    // Installed last, because a resize leads to OnSize, which moves the controls made above.
    client_->installEventFilter(this);
}

MainWindowLayout CNVXClientWinDlg::CurrentLayout() const
{
    return MainWindowLayout{browserWidget_ ? browserWidget_->geometry() : QRect(), serviceLogo_->geometry(),
                            operatorLogo_->geometry(), statusText_->geometry()};
}

// False means start-up cannot go on and the user has been told why. initialised_ then stays false,
// so navigation is not judged and the destructor saves nothing.
bool CNVXClientWinDlg::OnInitDialog()
{
    g_contentManager = contentManager_.get();

    if (!contentManager_->LoadConfig()) {
        ShowResourceMessage(this, IDS_APP_TITLE, IDS_FILES_MISSING, MB_OK);
        return false;
    }
    // A dashboard that fails its check is rebuilt by the helper.
    if (!CheckDashboardDigest()) {
        LogStep(LogLevel::Notice, "start-up", "the dashboard differs from db.dat: the helper rebuilds it");
        // No window shows yet: the rebuild is waited for here.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const HelperReply rebuilt = privileged_->InstallDashboard();
        QApplication::restoreOverrideCursor();
        if (rebuilt != HelperReply::Done) {
            LogStep(LogLevel::Error, "start-up",
                    rebuilt == HelperReply::NotReached ? "the helper cannot be reached to rebuild the dashboard"
                                                       : "the helper could not rebuild the dashboard",
                    {{"NVX_RESULT", rebuilt == HelperReply::NotReached ? "helper-not-reached" : "failed"}});
            // The two failures get different messages: a helper that could not be reached points
            // to the missing rights, one that answered without success to the files.
            ShowResourceMessage(this, IDS_APP_TITLE,
                                rebuilt == HelperReply::NotReached ? IDS_ADMIN_RIGHTS_NEEDED : IDS_FILES_MISSING,
                                MB_OK);
            return false;
        }
    }

    setWindowIcon(icon);
    // Set before Start, since OnBeforeNavigate2 ignores navigation until then and would miss any
    // that the session begins.
    initialised_ = true;
    session_->Start();
    // Created after Start, so that a resume or connectivity change reaches a session already
    // started.
    networkEvents_ = std::make_unique<CNetworkEvents>(
        NetworkEventHandlers{[this] { session_->OnResume(); },
                             [this](NetworkConnectivity connectivity) { session_->OnConnectivity(connectivity); }});
    return true;
}

void CNVXClientWinDlg::OnDestroy()
{
    // The window has closed and is going either way: the save is waited
    // for here and its result is not looked at.
    privileged_->SaveConfig();
}

void CNVXClientWinDlg::BeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel)
{
    OnBeforeNavigate2(isTopLevel, url, cancel);
}

void CNVXClientWinDlg::CommandStateChange(long command, bool enabled)
{
    OnCommandStateChange(command, enabled);
}

void CNVXClientWinDlg::OnBeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel)
{
    // Before the start-up checks there is no configuration to judge by.
    if (initialised_)
        session_->OnBeforeNavigate2(isTopLevel, url, cancel);
}

// The state is stored as well as shown, because OnGoBack and OnGoForward test it themselves.
// Commands other than the two history ones change nothing.
void CNVXClientWinDlg::OnCommandStateChange(long command, bool enabled)
{
    if (command == CSC_NAVIGATEFORWARD)
        canGoForward = enabled;
    else if (command == CSC_NAVIGATEBACK)
        canGoBack = enabled;
    else
        return;
    EnableHistoryCommands();
}

// Every menu action ends here, by click or shortcut; an unknown id is ignored.
void CNVXClientWinDlg::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_WORK_OFFLINE: OnWorkOffline(); break;
    case ID_FILE_CONNECT_NOW: OnConnectNow(); break;
    case ID_FILE_EXIT: OnExit(); break;
    case ID_CONFIGURE_EQA_CREATE: OnCreateEqa(); break;
    case ID_CONFIGURE_EQA_REMOVE: OnRemoveEqa(); break;
    case ID_HISTORY_HOME: OnHome(); break;
    case ID_HISTORY_GO_BACK: OnGoBack(); break;
    case ID_HISTORY_GO_FORWARD: OnGoForward(); break;
    case ID_TOOLS_WIFI_FINDER: OnWifiFinder(); break;
    case ID_HELP_ABOUT: OnAbout(); break;
    default: break;
    }
}

void CNVXClientWinDlg::OnWorkOffline()
{
    session_->OnWorkOffline();
}

void CNVXClientWinDlg::OnConnectNow()
{
    session_->OnConnectNow();
}

void CNVXClientWinDlg::OnExit()
{
    done(IDCANCEL);
}

void CNVXClientWinDlg::OnCreateEqa()
{
    RunSetupWizard(this, *contentManager_, *privileged_);
}

void CNVXClientWinDlg::OnRemoveEqa()
{
    // removal_ is both the cancel token and the sign that a removal is running: it holds a value
    // from the confirmation until the reply is handled.
    if (removal_)
        return;
    QWidget* owner = this;
    if (ShowResourceMessage(owner, IDS_EQA_WIZARD, IDS_REMOVE_EQA_CONFIRM, MB_OKCANCEL) != IDOK)
        return;
    // The helper may take a moment, and polkit may ask for a password: the
    // window shows that it works and goes on meanwhile.
    removal_.emplace();
    BeginWait();
    EnableEqaCommands(false);
    // The work captures its own shared_ptr to the operations and nothing of the window, so it can
    // finish even if the window closes first. Only the completion touches the window.
    RunThen(
        work_, *removal_,
        [privileged = privileged_](const std::atomic<bool>&) { return privileged->RemoveSecureNetwork(); },
        [this, owner](HelperReply reply) {
            const bool removed = reply == HelperReply::Done;
            // The token, commands and cursor are put back before the message is shown, so the
            // window is no longer in its waiting state while the user reads the result.
            removal_.reset();
            EnableEqaCommands(true);
            EndWait();
            ShowResourceMessage(owner, IDS_EQA_WIZARD, removed ? IDS_REMOVE_EQA_SUCCESS : IDS_REMOVE_EQA_FAILED, MB_OK);
        });
}

void CNVXClientWinDlg::EnableEqaCommands(bool enabled)
{
    for (const int id : {ID_CONFIGURE_EQA_CREATE, ID_CONFIGURE_EQA_REMOVE}) {
        if (QAction* command = MenuCommand(id))
            command->setEnabled(enabled);
    }
}

void CNVXClientWinDlg::OnHome()
{
    session_->OnHome();
}

void CNVXClientWinDlg::OnGoBack()
{
    if (canGoBack && browser_)
        browser_->GoBack();
}

void CNVXClientWinDlg::OnGoForward()
{
    if (canGoForward && browser_)
        browser_->GoForward();
}

// The finder shares ownership of privileged_ because its worker may outlive it. The observer may
// capture this, as the finder is a local that ends before the window does.
void CNVXClientWinDlg::OnWifiFinder()
{
    CWiFiFinderDlg finder(privileged_, this);
    // No session step may run while the finder waits for its update.
    finder.SetWaitObserver([this](bool waiting) {
        if (waiting)
            timers_.Hold();
        else
            timers_.Release();
    });
    finder.exec();
}

void CNVXClientWinDlg::OnAbout()
{
    ShowAboutBox(this);
}

void CNVXClientWinDlg::OnTimer(int id)
{
    session_->OnTimer(id);
}

// The size is that of client_, without the menu bar. New places are worked out from the current
// ones, so every control must exist already; without a browser they all keep their template
// places.
void CNVXClientWinDlg::OnSize(int width, int height)
{
    if (!browserWidget_)
        return;
    const MainWindowLayout layout = LayOutForClientSize(QSize(width, height), CurrentLayout());
    browserWidget_->setGeometry(layout.browser);
    serviceLogo_->setGeometry(layout.serviceLogo);
    operatorLogo_->setGeometry(layout.operatorLogo);
    statusText_->setGeometry(layout.statusText);
}

void CNVXClientWinDlg::SetStatusText(const QString& text)
{
    statusText_->setText(text);
}

QString CNVXClientWinDlg::StatusText() const
{
    return statusText_->text();
}

// The length is passed along because a string_view need not end in a null character.
void CNVXClientWinDlg::SetStatusText(std::u16string_view text)
{
    SetStatusText(QString::fromUtf16(text.data(), qsizetype(text.size())));
}

// The state is remembered so that eventFilter can choose the colour again when the theme changes.
void CNVXClientWinDlg::RepaintStatus(bool isOnline)
{
    statusOnline_ = isOnline;
    QPalette palette = statusText_->palette();
    // The text stands on the client area's background, which takes a new
    // theme before the label does.
    palette.setColor(QPalette::WindowText, StatusTextColour(isOnline, client_->palette().color(QPalette::Window)));
    // Set on the label alone: eventFilter watches client_, and changing that palette here would
    // lead straight back into this method.
    statusText_->setPalette(palette);
    // repaint draws at once, whereas update would wait for the event loop.
    statusText_->repaint();
}

// Looks one level deep, in the items of each top-level menu. Separators are skipped because their
// unset data reads as 0 and would match an id of 0. The result is null for an unknown id, which
// callers must check.
QAction* CNVXClientWinDlg::MenuCommand(int id) const
{
    for (QAction* menu : menuBar_->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (!item->isSeparator() && item->data().toInt() == id)
                return item;
        }
    }
    return nullptr;
}

// On false, checked is left as the caller set it.
bool CNVXClientWinDlg::GetWorkOfflineCheck(bool& checked) const
{
    const QAction* command = MenuCommand(ID_FILE_WORK_OFFLINE);
    if (!command)
        return false;
    checked = command->isChecked();
    return true;
}

void CNVXClientWinDlg::SetWorkOfflineCheck(bool checked)
{
    if (QAction* command = MenuCommand(ID_FILE_WORK_OFFLINE))
        command->setChecked(checked);
}

void* CNVXClientWinDlg::MessageOwner()
{
    // A void* must be cast back to the very type it was made from. With several base classes the
    // QWidget part may lie at another address than this, so the conversion is made first.
    return static_cast<QWidget*>(this);
}

// Waits nest: after two begins and one end the count is 1 and the wait cursor stays; the second
// end restores it.
void CNVXClientWinDlg::BeginWait()
{
    if (waits_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CNVXClientWinDlg::EndWait()
{
    // An end without a begin is ignored, so the count cannot drop below zero and no override
    // cursor set elsewhere is removed.
    if (waits_ == 0 || --waits_ > 0)
        return;
    QApplication::restoreOverrideCursor();
}

// The focus may lie in a child of the browser widget, so its descendants count as well.
bool CNVXClientWinDlg::FocusIsInBrowser() const
{
    const QWidget* focus = QApplication::focusWidget();
    return browserWidget_ && focus && (focus == browserWidget_ || browserWidget_->isAncestorOf(focus));
}

bool CNVXClientWinDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A new theme: the status colour is chosen again for its background.
    if (watched == client_ && event->type() == QEvent::PaletteChange)
        RepaintStatus(statusOnline_);
    // client_ is watched rather than the window because its size is the area the controls share,
    // already without the menu bar. The event still goes on to the base class.
    if (watched == client_ && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        OnSize(size.width(), size.height());
    }
    return QDialog::eventFilter(watched, event);
}

void CNVXClientWinDlg::keyPressEvent(QKeyEvent* event)
{
    if (FocusIsInBrowser()) {
        // Keys the page did not use end here, not in the window.
        event->accept();
        return;
    }
    // Enter on the number pad arrives with KeypadModifier and must count as plain Enter. Escape
    // and Enter are caught before QDialog handles them, so that CanExit is asked first; with Ctrl
    // or Shift held they go on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Escape: OnCancel(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: OnOK(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

void CNVXClientWinDlg::closeEvent(QCloseEvent* event)
{
    // Work under way is given up with the window; nothing waits for it.
    if (!CanExit()) {
        event->ignore();
        return;
    }
    // Gives the dialog the same result as Escape, so a caller sees no difference between the two.
    done(IDCANCEL);
    event->accept();
}

// Reached by Enter outside the browser: it closes the window with IDOK, unless CanExit refuses.
void CNVXClientWinDlg::OnOK()
{
    if (CanExit())
        done(IDOK);
}

// Reached by Escape outside the browser; a refusal from CanExit leaves the window open.
void CNVXClientWinDlg::OnCancel()
{
    if (CanExit())
        done(IDCANCEL);
}
