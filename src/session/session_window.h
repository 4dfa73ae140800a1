#pragma once
// What the online session needs of the window that hosts it, and of the
// shell. The program implements these over Qt; tests record them.
#include <string>
#include <string_view>

class ISessionWindow {
public:
    virtual ~ISessionWindow() = default;

    virtual void SetStatusText(std::u16string_view text) = 0;
    // Repaints the status text at once, in the colour for isOnline.
    virtual void RepaintStatus(bool isOnline) = 0;

    // The "Work Offline" command's check mark; false when the window has no
    // menu or the menu has no such command.
    virtual bool GetWorkOfflineCheck(bool& checked) const = 0;
    virtual void SetWorkOfflineCheck(bool checked) = 0;

    // The owner of the session's message boxes.
    virtual void* MessageOwner() = 0;

    // Work the user waits for begins or ends: the window shows that it
    // works, and goes on with its event loop meanwhile. Waits may nest.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
};

// Opening an address in the user's default web browser.
class IShell {
public:
    virtual ~IShell() = default;
    virtual void Open(const std::u16string& address) = 0;
};
