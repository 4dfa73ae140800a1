#pragma once
// The browser control as the session and the main window use it: load an
// address, move in the control's own history, and hear about navigations
// before they happen and about the history commands' enabled state.
#include <string>

// Commands of CommandStateChange.
enum BrowserCommand : long {
    CSC_NAVIGATEFORWARD = 1,
    CSC_NAVIGATEBACK = 2,
};

class IBrowserEvents {
public:
    virtual ~IBrowserEvents() = default;
    // Raised before every navigation, of the top-level page and of each
    // frame, including those started by Navigate2. Setting cancel stops that
    // navigation and the control stays on its current page.
    virtual void BeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel) = 0;
    // Command 1: forward navigation possible; command 2: back navigation
    // possible. Other commands may occur and are to be ignored.
    virtual void CommandStateChange(long command, bool enabled) = 0;
};

class IBrowser {
public:
    virtual ~IBrowser() = default;
    // Loads the address in the control's own top-level frame.
    virtual void Navigate2(const std::u16string& url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
};
