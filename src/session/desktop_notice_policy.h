#pragma once
// Which of the session's notices reach the desktop, and in what words.
// A notice is shown only while none of the program's windows is active (the
// user then sees the status line anyway), and one that only repeats the
// last event is not shown again. Each notice takes the place of the
// program's previous one, so the desktop holds at most one of ours.
#include <functional>
#include <string>

#include "session/session_notices.h"

struct DesktopNotice {
    std::string summary;
    std::string body;

    bool operator==(const DesktopNotice&) const = default;
};

// Shows a notice on the desktop in place of the program's previous one;
// does nothing where the desktop has no notification service.
class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    virtual void Show(const DesktopNotice& notice) = 0;
};

class CDesktopNoticePolicy : public ISessionNotices {
public:
    CDesktopNoticePolicy(IDesktopNotifier& notifier, std::function<bool()> programIsActive);

    void WentOnline() override;
    void ConnectionLost() override;
    void LoginFailed() override;

private:
    enum class Event { None, Online, Lost, LoginFailed };
    void Tell(Event event, const DesktopNotice& notice);

    IDesktopNotifier& notifier_;
    std::function<bool()> programIsActive_;
    Event last_ = Event::None;
};

extern const DesktopNotice kOnlineNotice;
extern const DesktopNotice kConnectionLostNotice;
extern const DesktopNotice kLoginFailedNotice;
