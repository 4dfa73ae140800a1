/*
 * Shows web pages in a view that asks an event sink before each navigation and tells it when Back
 * or Forward becomes available or not. A page that wants a new window gets a short-lived catcher
 * page instead, which passes the address to the sink and, if allowed, loads it in the original
 * page. The sink is a plain pointer shared by view, page and catcher, and may be null. Addresses
 * are converted on the way in and on the way out.
 */
#include "ui/browser_control.h"

#include <QAction>

#include "ui/browser_lockdown.h"

#include <cctype>

namespace {

bool IsEscape(const QByteArray& text, qsizetype at)
{
    // Both digits must lie inside the text, so a "%" in the last two places is never an escape:
    // "%4" fails, "%41" passes.
    return at + 2 < text.size() && text[at] == '%' && std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
           std::isxdigit(static_cast<unsigned char>(text[at + 2]));
}

bool HasLonePercent(const QByteArray& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && !IsEscape(text, i))
            return true;
    }
    return false;
}

// Characters that never stand unescaped in an address.
bool IsUnsafeInAddress(int c)
{
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' ||
           c == '}';
}

}  // namespace

CBrowserPage::CBrowserPage(QObject* parent) : QWebEnginePage(LockedDownProfile(), parent)
{
    RefusePermissionRequests(this);
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Without a sink every navigation goes ahead.
    if (!events_)
        return true;
    bool cancel = false;
    events_->BeforeNavigate2(isMainFrame, CExplorer1::AddressText(url), cancel);
    return !cancel;
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType)
{
    // The catcher is a child of this page, so it goes with the page even if it never navigates.
    return new CNewWindowCatcher(this, events_);
}

CNewWindowCatcher::CNewWindowCatcher(CBrowserPage* control, IBrowserEvents* events)
    : QWebEnginePage(control->profile(), control), control_(control), events_(events)
{}

bool CNewWindowCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    // Only the first main-frame request counts; frames and later requests are refused.
    if (!isMainFrame || caught_)
        return false;
    caught_ = true;
    // Deletion is deferred because the engine is still inside a call on this object.
    deleteLater();
    bool cancel = false;
    if (events_)
        events_->BeforeNavigate2(true, CExplorer1::AddressText(url), cancel);
    // Allowed: the control itself loads it, through its own navigation rules.
    if (!cancel)
        control_->load(url);
    return false;
}

CExplorer1::CExplorer1(QWidget* parent) : QWebEngineView(parent), page_(new CBrowserPage(this))
{
    setPage(page_);
    // No menu with "Save page", "View source" or the developer tools.
    setContextMenuPolicy(Qt::NoContextMenu);
    // The signal also fires for changes other than enabling, which ReportCommandState filters out.
    connect(page_->action(QWebEnginePage::Back), &QAction::changed, this,
            [this] { ReportCommandState(CSC_NAVIGATEBACK, QWebEnginePage::Back); });
    connect(page_->action(QWebEnginePage::Forward), &QAction::changed, this,
            [this] { ReportCommandState(CSC_NAVIGATEFORWARD, QWebEnginePage::Forward); });
}

void CExplorer1::SetEvents(IBrowserEvents* events)
{
    events_ = events;
    page_->SetEvents(events);
}

QUrl CExplorer1::ToQUrl(const std::u16string& url)
{
    const QString text = QString::fromStdU16String(url);
    static const QString kFilePrefix = QStringLiteral("file://");
    if (text.startsWith(kFilePrefix, Qt::CaseInsensitive) && text.mid(kFilePrefix.size()).startsWith(u'/'))
        return QUrl::fromLocalFile(text.mid(kFilePrefix.size()));
    return QUrl(text, QUrl::TolerantMode);
}

std::u16string CExplorer1::AddressText(const QUrl& url)
{
    QByteArray encoded = url.toEncoded();
    // QUrl escapes every "%" of an address that holds one "%" without two
    // hex digits behind it (as "<%USER%>" in a log-in template link); undo
    // that to get the engine's own text back.
    if (encoded.contains("%25")) {
        QByteArray engineText = encoded;
        engineText.replace("%25", "%");
        // Undone only if parsing the result again gives the same encoding: "?u=%25USER%25" turns
        // into "?u=%USER%" and back. "%2541" would turn into "%41", a valid escape with another
        // meaning, so it stays.
        if (HasLonePercent(engineText) &&
            QUrl(QString::fromLatin1(engineText), QUrl::TolerantMode).toEncoded() == encoded)
            encoded = engineText;
    }
    QByteArray text;
    text.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (IsEscape(encoded, i)) {
            const int value = static_cast<unsigned char>(QByteArray::fromHex(encoded.mid(i + 1, 2)).at(0));
            // "%3C" is 60, "<", and is written out plainly; "%2F" stays escaped, since a bare
            // slash would change the address's structure.
            if (IsUnsafeInAddress(value)) {
                text.append(char(value));
                // With the loop's own step this passes all three characters of the escape.
                i += 2;
                continue;
            }
        }
        text.append(encoded[i]);
    }
    return QString::fromLatin1(text).toStdU16String();
}

void CExplorer1::Navigate2(const std::u16string& url)
{
    page_->load(ToQUrl(url));
}

void CExplorer1::GoBack()
{
    page_->triggerAction(QWebEnginePage::Back);
}

void CExplorer1::GoForward()
{
    page_->triggerAction(QWebEnginePage::Forward);
}

void CExplorer1::ReportCommandState(long command, QWebEnginePage::WebAction action)
{
    const bool enabled = page_->action(action)->isEnabled();
    int& last = lastState_[command == CSC_NAVIGATEBACK ? 1 : 0];
    if (last == int(enabled))
        return;
    // Stored even without a sink, and before the call, so a sink set later hears only of the next
    // change.
    last = int(enabled);
    if (events_)
        events_->CommandStateChange(command, enabled);
}
