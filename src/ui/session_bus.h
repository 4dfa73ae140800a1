#pragma once
// The user's session bus, as the program's desktop parts share it.
typedef struct _GDBusConnection GDBusConnection;

// The session bus with a reference of the caller's own, or null where the
// user has none. Its loss does not end the program.
GDBusConnection* ConnectSessionBus();
