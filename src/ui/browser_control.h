#pragma once
// The browser control of the main window over Qt WebEngine. Every
// navigation, of the top-level page and of each frame, is offered to the
// event sink before it happens and can be cancelled there; the history
// commands' enabled state is reported as it changes. The pages run in the
// locked-down profile of ui/browser_lockdown.h, with no context menu.
#include <QWebEnginePage>
#include <QWebEngineView>

#include "session/browser_port.h"

class CBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit CBrowserPage(QObject* parent = nullptr);
    void SetEvents(IBrowserEvents* events) { events_ = events; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A link meant for a new window is offered as a top-level navigation of
    // this control instead: the control never opens a second window.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    IBrowserEvents* events_ = nullptr;
};

// Stands in for a new window just long enough to learn its address.
class CNewWindowCatcher : public QWebEnginePage {
    Q_OBJECT
public:
    CNewWindowCatcher(CBrowserPage* control, IBrowserEvents* events);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    CBrowserPage* control_;
    IBrowserEvents* events_;
    bool caught_ = false;
};

class CExplorer1 : public QWebEngineView, public IBrowser {
    Q_OBJECT
public:
    explicit CExplorer1(QWidget* parent = nullptr);

    // The sink is not owned; it must outlive the control or be reset first.
    void SetEvents(IBrowserEvents* events);

    void Navigate2(const std::u16string& url) override;
    void GoBack() override;
    void GoForward() override;

    // The address as Navigate2 takes it: a "file://" address made beside the
    // program names a local path as it is, even with "#", "?" or "%" in it.
    static QUrl ToQUrl(const std::u16string& url);
    // The address of a navigation as the page wrote it: the engine escapes
    // characters that cannot stand in an address (space, "<", ">", "|", ...)
    // and those are given back as they were; escapes that carry meaning
    // ("%25", "%26", "%2F", ...) stay.
    static std::u16string AddressText(const QUrl& url);

private:
    void ReportCommandState(long command, QWebEnginePage::WebAction action);

    CBrowserPage* page_;
    IBrowserEvents* events_ = nullptr;
    int lastState_[2] = {-1, -1};
};
