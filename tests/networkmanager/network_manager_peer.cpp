/*
 * Runs a mock NetworkManager as a child process and controls it over D-Bus. The constructor
 * connects to the private bus, and Start must succeed before the methods that seed or read the
 * peer are used. Those go through Call, which throws std::runtime_error when no answer comes. The
 * object paths returned by the Add methods are what later calls take to name a device or
 * connection. The free functions at the end pick single values out of the dictionaries that
 * Settings and Secrets return.
 */
#include "network_manager_peer.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <NetworkManager.h>

#include "support/wait_for.h"

namespace {

constexpr char kBusName[] = "org.freedesktop.NetworkManager";
constexpr char kManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kMockPath[] = "/org/freedesktop";
constexpr char kMockInterface[] = "org.freedesktop.DBus.Mock";
constexpr char kSettingsPath[] = "/org/freedesktop/NetworkManager/Settings";
constexpr char kSettingsInterface[] = "org.freedesktop.NetworkManager.Settings";
constexpr char kConnectionInterface[] = "org.freedesktop.NetworkManager.Settings.Connection";

// Goes through the two levels of a{sa{sv}}: first the dictionary of the setting, then the key in
// it, taken out of its variant. Null settings, a missing setting and a missing key all give null.
// The value may have any type, so callers check it before reading.
GVariantPointer Lookup(GVariant* settings, const char* setting, const char* key)
{
    GVariantPointer values(settings ? g_variant_lookup_value(settings, setting, G_VARIANT_TYPE("a{sv}")) : nullptr);
    return GVariantPointer(values ? g_variant_lookup_value(values.get(), key, nullptr) : nullptr);
}

}  // namespace

NetworkManagerPeer::NetworkManagerPeer(const PrivateSystemBus& bus)
{
    GError* error = nullptr;
    // A connection made from an address does not register with the bus by itself; the message bus
    // flag makes it do so, and without that no calls could be routed.
    bus_.reset(
        g_dbus_connection_new_for_address_sync(bus.Address().c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error));
    // Frees the error at the end of the scope, after the message below has been copied from it.
    const GErrorPointer owned(error);
    if (!bus_)
        throw std::runtime_error(std::string("cannot reach the private bus: ") + error->message);
}

NetworkManagerPeer::~NetworkManagerPeer()
{
    // Stop needs both bus_ and peer_, which still exist while this body runs.
    Stop();
}

bool NetworkManagerPeer::Start()
{
    if (!peer_.Start({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", NVX_NETWORKMANAGER_PEER}))
        return false;
    // The wait also ends when the process dies, so a peer that cannot start fails at once and not
    // after the full wait. The second IsRunning tells that case from a name that was taken.
    return WaitFor([&] { return NameHasOwner() || !peer_.IsRunning(); }) && peer_.IsRunning();
}

void NetworkManagerPeer::Stop()
{
    // A frozen peer would leave its end pending.
    Thaw();
    peer_.Stop();
    // The bus drops the name when it notices the closed connection, which can be a little after
    // the process ended. Without the wait a following Start could take the old owner for the new
    // one.
    WaitFor([&] { return !NameHasOwner(); });
}

void NetworkManagerPeer::Freeze()
{
    // The check matters because kill with 0 or -1 would signal a whole group of processes. A
    // stopped peer keeps its connection and its name, so clients find an owner that does not
    // answer.
    if (peer_.Pid() > 0)
        ::kill(peer_.Pid(), SIGSTOP);
}

void NetworkManagerPeer::Thaw()
{
    if (peer_.Pid() > 0)
        ::kill(peer_.Pid(), SIGCONT);
}

bool NetworkManagerPeer::NameHasOwner()
{
    // Asks the bus itself and not the peer, so this works before the peer runs and while it is
    // frozen. A failed call counts as no owner.
    const GVariantPointer answer(g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kBusName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    gboolean owned = FALSE;
    if (answer)
        g_variant_get(answer.get(), "(b)", &owned);
    return owned;
}

std::size_t NetworkManagerPeer::ObjectReads()
{
    const GVariantPointer answer =
        Call(kMockPath, kMockInterface, "GetMethodCalls", g_variant_new("(s)", "GetManagedObjects"));
    // The answer is a tuple whose only child is the list of logged calls. The count covers all
    // calls logged so far, so a test has to compare two readings.
    const GVariantPointer calls(g_variant_get_child_value(answer.get(), 0));
    return g_variant_n_children(calls.get());
}

// Sends one method call to the peer and returns the whole answer tuple. Floating `arguments` are
// consumed; null stands for a method without any. The type of the answer is not checked, so the
// format a caller unpacks it with must match the method.
GVariantPointer NetworkManagerPeer::Call(const std::string& path, const char* interface, const char* method,
                                         GVariant* arguments)
{
    GError* error = nullptr;
    // After ten seconds without an answer this fails, so that calling a frozen peer throws instead
    // of hanging.
    GVariantPointer answer(g_dbus_connection_call_sync(bus_.get(), kBusName, path.c_str(), interface, method, arguments,
                                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error));
    const GErrorPointer owned(error);
    if (!answer)
        throw std::runtime_error(std::string(method) + " failed: " + error->message);
    return answer;
}

std::string NetworkManagerPeer::AddWifiDevice(const std::string& interfaceName, unsigned state)
{
    const GVariantPointer answer = Call(kMockPath, kMockInterface, "AddWiFiDevice",
                                        g_variant_new("(ssu)", interfaceName.c_str(), interfaceName.c_str(), state));
    const gchar* path = nullptr;
    // The & borrows the string from the answer; the returned std::string copies it before the
    // answer is released.
    g_variant_get(answer.get(), "(&s)", &path);
    return path;
}

std::string NetworkManagerPeer::AddAccessPoint(const std::string& device, const std::string& ssid,
                                               const std::string& bssid, unsigned securityFlags)
{
    // Named by device and BSSID, so that a device may see several.
    std::string name = "ap_" + device.substr(device.rfind('/') + 1) + "_" + bssid;
    // Object paths allow no colons. A device path ending in /wlan0 and the BSSID 00:11:22:33:44:55
    // give ap_wlan0_001122334455.
    std::erase(name, ':');
    // Infrastructure mode, 2.4 GHz, 54 Mbit/s, full strength.
    const GVariantPointer answer = Call(kMockPath, kMockInterface, "AddAccessPoint",
                                        g_variant_new("(ssssuuuyu)", device.c_str(), name.c_str(), ssid.c_str(),
                                                      bssid.c_str(), 2u, 2437u, 54000u, guchar(100), securityFlags));
    const gchar* accessPoint = nullptr;
    g_variant_get(answer.get(), "(&s)", &accessPoint);
    return accessPoint;
}

void NetworkManagerPeer::Associate(const std::string& device, const std::string& ssid, const std::string& bssid)
{
    // The 802.1X key management flag is what marks the network as WPA2-Enterprise. The access
    // point has to exist first, since it is made active by its path.
    const std::string accessPoint = AddAccessPoint(device, ssid, bssid, NM_802_11_AP_SEC_KEY_MGMT_802_1X);
    Call(kMockPath, kMockInterface, "SetActiveAccessPoint", g_variant_new("(oo)", device.c_str(), accessPoint.c_str()));
}

std::string NetworkManagerPeer::AddConnection(GVariant* settings)
{
    // The tuple takes over the floating reference of `settings`, so the caller must not release
    // it.
    const GVariantPointer answer =
        Call(kSettingsPath, kSettingsInterface, "AddConnection", g_variant_new_tuple(&settings, 1));
    const gchar* path = nullptr;
    g_variant_get(answer.get(), "(&o)", &path);
    return path;
}

void NetworkManagerPeer::UnplugDevice(const std::string& device)
{
    Call(kMockPath, kMockInterface, "UnplugDevice", g_variant_new("(o)", device.c_str()));
}

void NetworkManagerPeer::SetDeviceProperty(const std::string& device, const char* name, GVariant* value)
{
    // The v in the format wraps the value in a variant and consumes its floating reference, so
    // callers pass the plain value.
    Call(kMockPath, kMockInterface, "SetProperty",
         g_variant_new("(sssv)", device.c_str(), "org.freedesktop.NetworkManager.Device", name, value));
}

void NetworkManagerPeer::RefuseWrites()
{
    Call(kMockPath, kMockInterface, "RefuseWrites", g_variant_new("(b)", TRUE));
}

void NetworkManagerPeer::RefuseDelete(const std::string& connection)
{
    Call(kMockPath, kMockInterface, "RefuseDelete", g_variant_new("(o)", connection.c_str()));
}

void NetworkManagerPeer::StallWrites(double seconds)
{
    Call(kMockPath, kMockInterface, "StallWrites", g_variant_new("(d)", seconds));
}

std::vector<std::string> NetworkManagerPeer::Connections()
{
    const GVariantPointer answer = Call(kSettingsPath, kSettingsInterface, "ListConnections", nullptr);
    std::vector<std::string> paths;
    GVariantIter* iter = nullptr;
    // Allocates the iterator, which is freed below. The paths it yields are borrowed from the
    // answer and copied into the vector.
    g_variant_get(answer.get(), "(ao)", &iter);
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "&o", &path))
        paths.emplace_back(path);
    g_variant_iter_free(iter);
    return paths;
}

GVariantPointer NetworkManagerPeer::Settings(const std::string& connection)
{
    const GVariantPointer answer = Call(connection, kConnectionInterface, "GetSettings", nullptr);
    // The child holds its own reference to the data and stays valid after the answer is gone.
    return GVariantPointer(g_variant_get_child_value(answer.get(), 0));
}

// The answer has the same shape as that of Settings, so the value functions below work on both.
GVariantPointer NetworkManagerPeer::Secrets(const std::string& connection, const std::string& setting)
{
    const GVariantPointer answer =
        Call(connection, kConnectionInterface, "GetSecrets", g_variant_new("(s)", setting.c_str()));
    return GVariantPointer(g_variant_get_child_value(answer.get(), 0));
}

// A value of another type gives an empty string, just as a missing one does; HasValue tells a
// missing key from an empty string.
std::string StringValue(GVariant* settings, const char* setting, const char* key)
{
    const GVariantPointer value = Lookup(settings, setting, key);
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)
               ? g_variant_get_string(value.get(), nullptr)
               : "";
}

std::vector<std::string> StringListValue(GVariant* settings, const char* setting, const char* key)
{
    const GVariantPointer value = Lookup(settings, setting, key);
    std::vector<std::string> items;
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY))
        return items;
    gsize count = 0;
    const gchar** strings = g_variant_get_strv(value.get(), &count);
    for (gsize i = 0; i < count; ++i)
        items.emplace_back(strings[i]);
    // Only the array was allocated; the strings in it belong to the value and must not be freed.
    g_free(strings);
    return items;
}

std::string BytesValue(GVariant* settings, const char* setting, const char* key)
{
    const GVariantPointer value = Lookup(settings, setting, key);
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BYTESTRING))
        return {};
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value.get(), &size, 1));
    // Built with the size, so zero bytes within the value are kept.
    return {bytes, size};
}

bool HasValue(GVariant* settings, const char* setting, const char* key)
{
    // Any type counts, so this can be true where StringValue returns an empty string.
    return Lookup(settings, setting, key) != nullptr;
}
