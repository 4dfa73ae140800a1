#include "session/desktop_notice_policy.h"

#include <utility>

const DesktopNotice kOnlineNotice{"Online", "Nuvella Connect has connected you to the hotspot service."};
const DesktopNotice kConnectionLostNotice{
    "Connection lost", "The wireless connection is gone. Nuvella Connect goes online again when the network returns."};
const DesktopNotice kLoginFailedNotice{
    "Log-in failed", "Nuvella Connect could not log you in to the hotspot. Open its window for details."};

CDesktopNoticePolicy::CDesktopNoticePolicy(IDesktopNotifier& notifier, std::function<bool()> programIsActive)
    : notifier_(notifier), programIsActive_(std::move(programIsActive))
{}

void CDesktopNoticePolicy::WentOnline()
{
    Tell(Event::Online, kOnlineNotice);
}

void CDesktopNoticePolicy::ConnectionLost()
{
    Tell(Event::Lost, kConnectionLostNotice);
}

void CDesktopNoticePolicy::LoginFailed()
{
    Tell(Event::LoginFailed, kLoginFailedNotice);
}

void CDesktopNoticePolicy::Tell(Event event, const DesktopNotice& notice)
{
    // The event counts as the last one even when the window is in front:
    // a user who saw it there needs no reminder when they turn away.
    const bool repeated = event == last_;
    last_ = event;
    if (repeated || programIsActive_())
        return;
    notifier_.Show(notice);
}
