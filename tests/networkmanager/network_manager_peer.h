#pragma once
// NetworkManager for the provider's tests: python-dbusmock's NetworkManager
// template, extended by networkmanager_peer.py, on a private system bus.
//
// NetworkManagerPeer starts the peer on a PrivateSystemBus and offers what a
// test needs to seed and read it.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/wlan/networkmanager/glib_pointers.h"
#include "support/child_process.h"
#include "support/private_system_bus.h"

// NetworkManager's device states the tests use.
inline constexpr unsigned kDeviceDisconnected = 30;
inline constexpr unsigned kDeviceUnavailable = 20;
inline constexpr unsigned kDeviceActivated = 100;

class NetworkManagerPeer {
public:
    // Connects to the bus; the peer is not started yet.
    explicit NetworkManagerPeer(const PrivateSystemBus& bus);
    ~NetworkManagerPeer();
    NetworkManagerPeer(const NetworkManagerPeer&) = delete;
    NetworkManagerPeer& operator=(const NetworkManagerPeer&) = delete;

    // Starts the peer and waits until it owns NetworkManager's name.
    bool Start();
    // Ends it and waits until the name is gone.
    void Stop();

    // A Wi-Fi device; returns its object path.
    std::string AddWifiDevice(const std::string& interfaceName, unsigned state);
    // An access point seen by the device, with those security flags
    // (NM80211ApSecurityFlags, as both its WPA and RSN flags); returns its
    // object path.
    std::string AddAccessPoint(const std::string& device, const std::string& ssid, const std::string& bssid,
                               unsigned securityFlags);
    // A WPA2-Enterprise access point seen by the device, made its active one.
    void Associate(const std::string& device, const std::string& ssid, const std::string& bssid);
    // A saved connection of someone else's making (a{sa{sv}}, consumed);
    // returns its object path.
    std::string AddConnection(GVariant* settings);

    // The device goes, as an adapter unplugged; its connections stay.
    void UnplugDevice(const std::string& device);
    // A device property of the Device interface (Managed, State, ...).
    void SetDeviceProperty(const std::string& device, const char* name, GVariant* value);

    // The peer refuses every write, one connection's delete, or answers
    // writes only after that many seconds.
    void RefuseWrites();
    void RefuseDelete(const std::string& connection);
    void StallWrites(double seconds);

    // The peer stops answering anything, as a hung NetworkManager, until
    // it thaws (or stops).
    void Freeze();
    void Thaw();

    // The saved connections' object paths.
    std::vector<std::string> Connections();
    // How often a client read all of the peer's objects (GetManagedObjects),
    // as each new libnm client does.
    std::size_t ObjectReads();
    // One connection's settings without secrets, and one setting's secrets,
    // as a{sa{sv}}.
    GVariantPointer Settings(const std::string& connection);
    GVariantPointer Secrets(const std::string& connection, const std::string& setting);

private:
    GVariantPointer Call(const std::string& path, const char* interface, const char* method, GVariant* arguments);
    bool NameHasOwner();

    GObjectPointer<GDBusConnection> bus_;
    ChildProcess peer_;
};

// A value inside a{sa{sv}}: a string (empty when absent), a string list,
// a byte string.
std::string StringValue(GVariant* settings, const char* setting, const char* key);
std::vector<std::string> StringListValue(GVariant* settings, const char* setting, const char* key);
std::string BytesValue(GVariant* settings, const char* setting, const char* key);
// True when the key is present.
bool HasValue(GVariant* settings, const char* setting, const char* key);
