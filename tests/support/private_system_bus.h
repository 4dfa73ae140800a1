#pragma once
// A D-Bus daemon of the test program's own, in the system bus's place:
// DBUS_SYSTEM_BUS_ADDRESS points at it while it lives, so libnm, polkit's
// client and the helper's client meet their peers there and never on the
// machine's bus. Given a helper program, the bus starts it on the first
// call to the helper's name, as the system bus does.
#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"

class PrivateSystemBus {
public:
    // Starts the daemon; throws std::runtime_error when it does not come up.
    explicit PrivateSystemBus(const std::string& helperProgram = "");
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    const std::string& Address() const { return address_; }

private:
    TempFolder folder_;
    ChildProcess daemon_;
    std::string address_;
};

// python-dbusmock's polkitd on the bus, allowing only the actions given;
// or another template of polkitd, by its path.
class PolkitPeer {
public:
    explicit PolkitPeer(const PrivateSystemBus& bus, std::string polkitTemplate = "polkitd");
    ~PolkitPeer();
    PolkitPeer(const PolkitPeer&) = delete;
    PolkitPeer& operator=(const PolkitPeer&) = delete;

    // Starts the peer and waits until it owns polkit's name.
    bool Start();
    void SetAllowed(const std::vector<std::string>& actions);

private:
    std::string template_;
    ChildProcess peer_;
};

// python-dbusmock's logind on the bus: a resume from suspend on demand.
class LogindPeer {
public:
    explicit LogindPeer(const PrivateSystemBus& bus);
    ~LogindPeer();
    LogindPeer(const LogindPeer&) = delete;
    LogindPeer& operator=(const LogindPeer&) = delete;

    // Starts the peer and waits until it owns logind's name.
    bool Start();
    // PrepareForSleep(false), as logind says it when the machine wakes.
    bool Resume();

private:
    ChildProcess peer_;
};
