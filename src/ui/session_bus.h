#pragma once
// The user's session bus, as the program's desktop parts share it.
typedef struct _GDBusConnection GDBusConnection;

class CSessionBus {
public:
    // Connects; where the user has no session bus, Get() is null. Its loss
    // later does not end the program.
    CSessionBus();
    ~CSessionBus();
    CSessionBus(const CSessionBus&) = delete;
    CSessionBus& operator=(const CSessionBus&) = delete;

    GDBusConnection* Get() const { return bus_; }

private:
    GDBusConnection* bus_ = nullptr;
};
