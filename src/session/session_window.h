#pragma once
// What the online session needs of the window that hosts it, and of the
// shell. The program implements these over Qt; tests record them.
#include <functional>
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

    // A long wait begins or ends. Meanwhile the window keeps painting and
    // shows that it works, takes no input, and holds back the session's
    // timers: one that falls due fires after the wait. Waits may nest.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Lets the window paint between the slices of a wait.
    virtual void KeepAlive() = 0;

    // Runs work after the event being handled now, from the event loop.
    virtual void Defer(std::function<void()> work) = 0;
};

// Opening an address in the user's default web browser.
class IShell {
public:
    virtual ~IShell() = default;
    virtual void Open(const std::u16string& address) = 0;
};

// Holds a window's wait for as long as it lives.
class WaitScope {
public:
    explicit WaitScope(ISessionWindow& window) : window_(window) { window_.BeginWait(); }
    ~WaitScope() { window_.EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    ISessionWindow& window_;
};
