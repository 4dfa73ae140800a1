#pragma once
// What the online session tells the desktop about, besides its status line:
// the moments a user away from the window wants to hear of.
class ISessionNotices {
public:
    virtual ~ISessionNotices() = default;
    // The Online step ended with the status "Online".
    virtual void WentOnline() = 0;
    // The connection the session was online through is gone.
    virtual void ConnectionLost() = 0;
    // The portal refused the log-in or it could not be made: "Log-in failed".
    virtual void LoginFailed() = 0;
};
