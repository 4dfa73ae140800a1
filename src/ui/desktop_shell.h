#pragma once
// The session's shell on the desktop: links open through xdg-open, and a
// link that does not open is told to the user and to the journal, never
// with more of its address than the host.
#include <QPointer>
#include <QWidget>

#include "session/session_window.h"

class CDesktopShell : public IShell {
public:
    // owner: the window the message about a failed opening belongs to.
    explicit CDesktopShell(QWidget* owner) : owner_(owner) {}
    void Open(const std::u16string& address) override;

private:
    QPointer<QWidget> owner_;
};
