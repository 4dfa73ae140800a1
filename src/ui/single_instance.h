#pragma once
// One program per user session. The first start owns the program's name on
// the session bus and answers the desktop's Activate there
// (org.freedesktop.Application); a later start asks it to raise its window
// and ends. Where there is no session bus, every start runs on its own.
#include <functional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

class CSingleInstance {
public:
    enum class Claim {
        // This start owns the name and runs.
        First,
        // No session bus, or it would not give out the name: run as before.
        NoBus,
        // The running program was asked to raise its window.
        OtherRaised,
        // A program owns the name and did not answer.
        OtherSilent,
    };

    // bus: the session bus, or null where there is none.
    explicit CSingleInstance(GDBusConnection* bus);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    Claim ClaimName();

    // Called for each Activate from a later start or the desktop, with the
    // caller's activation token (empty when it gave none).
    void OnActivate(std::function<void(const std::string& activationToken)> raise) { raise_ = std::move(raise); }

private:
    static void OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                             struct _GVariant* parameters, struct _GDBusMethodInvocation* invocation, void* self);
    // True when the owner answered; ownerGone when it had left meanwhile.
    bool AskOwnerToRaise(bool& ownerGone);

    GDBusConnection* bus_ = nullptr;
    unsigned registration_ = 0;
    bool owner_ = false;
    std::function<void(const std::string&)> raise_;
};
