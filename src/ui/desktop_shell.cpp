/*
 * Hands a link to the default browser and reports a failure in the journal and, if the window
 * still exists, in a message box.
 */
#include "ui/desktop_shell.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/message_box.h"
#include "base/step_log.h"
#include "base/string_table.h"
#include "http/request_log.h"
#include "platform/shell.h"

void CDesktopShell::Open(const std::u16string& address)
{
    const std::string host = HostOf(address);
    // The failure may be reported after the window is gone; this copy is then null and only the
    // journal entry is written.
    const QPointer<QWidget> owner = owner_;
    const auto tell = [host, owner] {
        LogStep(LogLevel::Warning, "browser", "a link to " + host + " could not be opened in the default browser",
                {{"NVX_URL_HOST", host}, {"NVX_RESULT", "not-opened"}});
        if (owner)
            ShowResourceMessage(owner.data(), IDS_APP_TITLE, IDS_LINK_NOT_OPENED, MB_OK);
    };
    // The opener ends on a thread of its own; the window hears of it on its own.
    const bool started = OpenInDefaultBrowser(
        address, [tell] { QMetaObject::invokeMethod(QCoreApplication::instance(), tell, Qt::QueuedConnection); });
    if (!started)
        tell();
}
