#pragma once
// The program's only top-level window: the browser control with the
// dashboard pages, the status line with the two logos and the status text,
// and the menu bar. It owns the online session and opens the other windows.
#include <QDialog>
#include <QIcon>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/helper_client.h"
#include "bus/network_events.h"
#include "session/browser_port.h"
#include "session/online_session.h"
#include "session/session_window.h"
#include "ui/desktop_shell.h"
#include "ui/gui_work_runner.h"
#include "ui/main_window_layout.h"
#include "ui/window_timers.h"
#include "wlan/wlan_api.h"

class CContentManager;
class QAction;
class QLabel;
class QMenuBar;
class QWidget;

// Command ids of menu 129.
enum MainMenuCommand : int {
    ID_FILE_EXIT = 32771,
    ID_TOOLS_WIFI_FINDER = 32774,
    ID_HISTORY_HOME = 32776,
    ID_HISTORY_GO_BACK = 32777,
    ID_HISTORY_GO_FORWARD = 32778,
    ID_FILE_WORK_OFFLINE = 32779,
    ID_CONFIGURE_EQA_CREATE = 32783,
    ID_CONFIGURE_EQA_REMOVE = 32784,
    // The framework's standard help command.
    ID_HELP_ABOUT = 57664,
    ID_FILE_CONNECT_NOW = 32790,
};

// The content manager the main window made, for the windows it opens; null
// before its initialisation and after its destruction.
CContentManager* TheContentManager();

// A browser control as the window hosts it: a widget, and the operations on it.
struct HostedBrowser {
    QWidget* widget = nullptr;
    IBrowser* browser = nullptr;
};
// Makes the browser control as a child of parent, raising its events on the sink.
using BrowserFactory = std::function<HostedBrowser(QWidget* parent, IBrowserEvents* events)>;
// The Qt WebEngine control.
HostedBrowser MakeWebEngineBrowser(QWidget* parent, IBrowserEvents* events);

// What tests put in place of the machine's clock and shell, and of the
// root helper on the system bus.
struct SessionFakes {
    IClock* clock = nullptr;
    IShell* shell = nullptr;
    IPrivilegedOperations* privileged = nullptr;
};

class CNVXClientWinDlg : public QDialog, public IBrowserEvents, private ISessionWindow {
    Q_OBJECT
public:
    explicit CNVXClientWinDlg(BrowserFactory makeBrowser = MakeWebEngineBrowser, QWidget* parent = nullptr,
                              SessionFakes fakes = {});
    ~CNVXClientWinDlg() override;

    // The start-up checks, then the offline page and the first connection
    // check. False when the configuration or the dashboard pages are
    // unusable: message 108 has been shown (120 when the helper could not
    // rebuild the pages) and the program is to end with exit code 1, writing
    // nothing.
    bool OnInitDialog();

    // Browser events.
    void BeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel) override;
    void CommandStateChange(long command, bool enabled) override;
    void OnBeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel);
    void OnCommandStateChange(long command, bool enabled);

    // Menu commands.
    void OnCommand(int id);
    void OnWorkOffline();
    void OnConnectNow();
    void OnExit();
    void OnCreateEqa();
    void OnRemoveEqa();
    void OnHome();
    void OnGoBack();
    void OnGoForward();
    void OnWifiFinder();
    void OnAbout();

    void OnTimer(int id);
    void OnSize(int width, int height);
    bool CanExit() const { return true; }

    void SetStatusText(const QString& text);
    QString StatusText() const;
    // Applies the status text's colour at once.
    void RepaintStatus(bool isOnline) override;

    // Work the user waits for is under way.
    bool IsWaiting() const { return waits_ > 0; }
    IWorkRunner& Work() { return work_; }

    QAction* MenuCommand(int id) const;
    QWidget* ClientArea() const { return client_; }
    QWidget* BrowserWidget() const { return browserWidget_; }
    IBrowser* Browser() const { return browser_; }
    QLabel* StatusControl() const { return statusText_; }
    QLabel* ServiceLogoControl() const { return serviceLogo_; }
    QLabel* OperatorLogoControl() const { return operatorLogo_; }
    CWindowTimers& Timers() { return timers_; }
    COnlineSession& Session() { return *session_; }
    MainWindowLayout CurrentLayout() const;

    QIcon icon;
    bool canGoBack = false;
    bool canGoForward = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    // The commands that must not run while the removal is under way.
    void EnableEqaCommands(bool enabled);
    // Back and Forward are offered only while there is history.
    void EnableHistoryCommands();
    void BuildControls(const BrowserFactory& makeBrowser);
    void OnOK();
    void OnCancel();
    void OnDestroy();
    // Keys meant for the page stay with it.
    bool FocusIsInBrowser() const;

    // The session's window.
    void SetStatusText(std::u16string_view text) override;
    bool GetWorkOfflineCheck(bool& checked) const override;
    void SetWorkOfflineCheck(bool checked) override;
    void* MessageOwner() override;
    void BeginWait() override;
    void EndWait() override;

    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    QWidget* browserWidget_ = nullptr;
    IBrowser* browser_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* serviceLogo_ = nullptr;
    QLabel* operatorLogo_ = nullptr;
    CWindowTimers timers_;
    CDesktopShell desktopShell_{this};
    std::unique_ptr<CContentManager> contentManager_;
    CGuiWorkRunner work_;
    std::shared_ptr<IPrivilegedOperations> privileged_;
    std::shared_ptr<CWlanApi> wlan_;
    std::unique_ptr<COnlineSession> session_;
    // Heard from the session's start to the window's end.
    std::unique_ptr<CNetworkEvents> networkEvents_;
    bool initialised_ = false;
    // What the status colour last showed.
    bool statusOnline_ = false;
    int waits_ = 0;
    // Removal of the secure network under way.
    std::optional<CCancelToken> removal_;
};

// "/main.ico" beside the program, else the built-in one.
QIcon LoadMainIcon();
// The window icon: the icon theme's, else LoadMainIcon.
QIcon LoadWindowIcon();
