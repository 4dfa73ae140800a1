/*
 * Provides one shared shell, built on first use, that hands addresses to the default browser.
 */
#include "platform/shell.h"
#include "session/session_window.h"

namespace {

class CSystemShell : public IShell {
public:
    void Open(const std::u16string& address) override { OpenInDefaultBrowser(address); }
};

}  // namespace

IShell& SystemShell()
{
    static CSystemShell shell;
    return shell;
}
