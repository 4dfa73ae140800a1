// The NetworkManager provider through the WLAN binding, as the program uses
// it, against NetworkManager played by python-dbusmock on a private system
// bus: interfaces and the current connection, provisioning the secure
// network, removing it, a peer that is absent, refuses or stalls, and a
// desktop shared with other users and their own networks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "credentials/credential_store.h"
#include "credentials/encode_credential.h"
#include "helper/account_name.h"
#include "helper/local_operations.h"
#include "http/clock.h"
#include "network_manager_peer.h"
#include "platform/wlan/networkmanager/interface_description.h"
#include "platform/wlan/networkmanager/network_manager_client.h"
#include "support/provisioning_installation.h"
#include "wlan/wlan_api.h"

namespace fs = std::filesystem;

namespace {

// Runs the program's WLAN binding against a mocked NetworkManager. Tests put devices, access
// points or connections into the peer, call CWlanApi or CLocalOperations on top of it, then read
// back over the bus what the provider wrote and which credentials were saved. One private bus
// lasts the whole program, while every test gets its own peer, installation and binding. Loops
// whose rows need an empty NetworkManager stop and start the peer first. This pointer is only
// borrowed from the environment and is valid between its SetUp and TearDown, the span in which
// fixtures are built.
PrivateSystemBus* bus = nullptr;

// One private bus for the test program, made only when tests run.
class PrivateBusEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        bus_ = std::make_unique<PrivateSystemBus>();
        bus = bus_.get();
    }
    void TearDown() override
    {
        // Cleared before the bus is destroyed, so the global never points at a dead object.
        bus = nullptr;
        bus_.reset();
    }

private:
    std::unique_ptr<PrivateSystemBus> bus_;
};

// GoogleTest takes ownership of the environment and deletes it. The constant exists for its
// initializer, which registers the environment before RUN_ALL_TESTS, as GoogleTest requires.
const testing::Environment* const kBusEnvironment = testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

constexpr char kDevicePath[] = "/org/freedesktop/NetworkManager/Devices/";

// A provisioning installation whose WLAN provider is the NetworkManager
// one, with a short bound so that a stalled peer costs little.
class NetworkManagerTest : public testing::Test {
protected:
    // The members below, the binding included, are built before the peer starts, so loading the
    // provider must work with no NetworkManager on the bus. A failure here makes GoogleTest skip
    // the test body.
    void SetUp() override { ASSERT_TRUE(peer.Start()); }

    // The peer's Wi-Fi devices, then the interfaces' GUIDs in its order.
    std::vector<InterfaceGuid> Devices(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            peer.AddWifiDevice(name, kDeviceDisconnected);
        // Lists whatever the peer has, not just the names added here. Index i therefore matches
        // names[i] only if the peer had no devices before the call, which is why loops restart it
        // first.
        return setup.Guids();
    }

    NetworkManagerPeer peer{*bus};
    // The timeout is in milliseconds: 1500 is the 1.5 s bound that the stalled write is measured
    // against. This member must come before the copy below, which needs the installation's
    // directory.
    ProvisioningInstallation setup{"oakcell", "networkManagerTimeout=1500\n"};
    // The binding loads the provider it finds when it is made.
    const bool providerCopied =
        fs::copy_file(NVX_WLAN_NETWORKMANAGER, setup.installation.Path() / NVXWLAN_LIBRARY_NAME);
    // Has to stay the last member. Members are built in declaration order, so the directory exists
    // and holds the provider by now, and they are destroyed in reverse, so the binding goes before
    // its directory and the peer.
    const CWlanApi api;
};

}  // namespace

TEST_F(NetworkManagerTest, InterfacesAreTheWifiDevicesAndConnectedMeansAnActiveAccessPoint)
{
    peer.AddWifiDevice("wlan0", kDeviceDisconnected);
    const std::string wlan1 = peer.AddWifiDevice("wlan1", kDeviceActivated);
    const std::string wlan2 = peer.AddWifiDevice("wlan2", kDeviceActivated);
    peer.Associate(wlan1, "Davidudi", "00:1a:2b:3c:4d:5e");

    ASSERT_TRUE(api.IsAvailable());
    std::vector<WlanInterfaceRecord> interfaces;
    ASSERT_TRUE(api.EnumerateInterfaces(interfaces));
    // Must be fatal: the loop below indexes the three-element array expected with the returned
    // list's positions, and a longer list would read past its end.
    ASSERT_EQ(interfaces.size(), 3u);
    const std::pair<std::u16string, std::uint32_t> expected[] = {
        {u"wlan0", wlan_interface_state_disconnected},
        {u"wlan1", wlan_interface_state_connected},
        // Activated without an access point is no wireless connection.
        {u"wlan2", wlan_interface_state_disconnected},
    };
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        EXPECT_EQ(interfaces[i].description, expected[i].first);
        EXPECT_EQ(interfaces[i].state, expected[i].second);
        // The expected GUID is computed from the interface name alone, so it depends neither on
        // the device's position in the list nor on the peer's object path for it.
        EXPECT_EQ(interfaces[i].guid, InterfaceGuidFromName(ToUtf8(expected[i].first)));
    }

    WlanConnectionInfo connection;
    // The call names no interface, so the binding has to find the connected one itself. wlan0 is
    // listed before it and is disconnected, and wlan2 is activated but has no access point; only
    // wlan1 qualifies.
    ASSERT_TRUE(api.QueryCurrentConnection(connection));
    EXPECT_EQ(connection.ssid, u"Davidudi");
    // The peer was given this address in lower case; the binding reports it in upper case.
    EXPECT_EQ(connection.apMac, u"00:1A:2B:3C:4D:5E");
}

TEST_F(NetworkManagerTest, ProvisioningCreatesTheSecureConnectionOnTheChosenDevice)
{
    struct Case {
        std::string what;
        std::vector<std::string> devices;
        std::u16string user;
        bool encoded;
    };
    const Case cases[] = {
        {"one device, an oakcell user in mixed case", {"wlan0"}, kOakcellUser, true},
        {"two devices, the second chosen, a plain user", {"wlan0", "wlan1"}, u"alice@partner.org", false},
    };
    const std::u16string password = u"Pa55&word";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A restarted peer has no devices and no connections, so the counts below concern this row
        // alone. The binding is kept across the restart and has to cope with the new
        // NetworkManager.
        peer.Stop();
        ASSERT_TRUE(peer.Start());
        const std::vector<InterfaceGuid> guids = Devices(c.devices);
        ASSERT_EQ(guids.size(), c.devices.size());

        // Takes the last device. In the two-device row that is wlan1, so a provider that simply
        // used the first device would fail the interface-name check below.
        ASSERT_TRUE(api.ProvisionSecureNetwork(guids.back(), c.user, password, setup.content));

        // The plain user name is the expected identity unless the row says encoded; then
        // EncodeCredential overwrites it with the form made from user and password. Only the
        // identity sent to the network differs: the password and the saved credentials are
        // expected as typed in both rows.
        std::u16string identity = c.user;
        if (c.encoded) {
            ASSERT_TRUE(EncodeCredential(identity, c.user, password));
        }
        const std::vector<std::string> connections = peer.Connections();
        ASSERT_EQ(connections.size(), 1u);
        const GVariantPointer settings = peer.Settings(connections[0]);
        GVariant* s = settings.get();
        EXPECT_EQ(StringValue(s, "connection", "id"), "Davidudi");
        EXPECT_EQ(StringValue(s, "connection", "type"), "802-11-wireless");
        EXPECT_EQ(StringValue(s, "connection", "interface-name"), c.devices.back());
        EXPECT_EQ(BytesValue(s, "802-11-wireless", "ssid"), "Davidudi");
        EXPECT_EQ(StringValue(s, "802-11-wireless-security", "key-mgmt"), "wpa-eap");
        EXPECT_EQ(StringListValue(s, "802-11-wireless-security", "proto"), std::vector<std::string>{"rsn"});
        EXPECT_EQ(StringListValue(s, "802-1x", "eap"), std::vector<std::string>{"peap"});
        EXPECT_EQ(StringValue(s, "802-1x", "phase2-auth"), "mschapv2");
        EXPECT_EQ(StringValue(s, "802-1x", "identity"), ToUtf8(identity));
        // The server is checked: by name, as the template says, against the
        // system's CA store.
        EXPECT_EQ(StringValue(s, "802-1x", "domain-match"), "radius.nuvella.example");
        EXPECT_EQ(BytesValue(s, "802-1x", "ca-cert"), std::string("file:///etc/ssl/certs/ca-certificates.crt") + '\0');
        // The password is a secret NetworkManager keeps for the system: never
        // among the readable settings, no agent asked for it.
        EXPECT_FALSE(HasValue(s, "802-1x", "password"));
        // libnm leaves out properties that have their default value. Absent flags therefore mean
        // 0, under which NetworkManager stores the secret itself.
        EXPECT_FALSE(HasValue(s, "802-1x", "password-flags"));
        const GVariantPointer secrets = peer.Secrets(connections[0], "802-1x");
        EXPECT_EQ(StringValue(secrets.get(), "802-1x", "password"), ToUtf8(password));
        EXPECT_EQ(SavedCredentials(), StoredCredentials(c.user, password));
    }
}

TEST_F(NetworkManagerTest, CredentialsReachNetworkManagerExactlyAsTyped)
{
    const std::vector<InterfaceGuid> guids = Devices({"wlan0"});
    // The credentials travel inside an XML document, so the first row uses characters that need
    // escaping, with ]]> as the end mark of a CDATA section. The second needs two, three and four
    // bytes in UTF-8; its last character is a surrogate pair in UTF-16. The third is longer than
    // 255 characters, which a short fixed buffer or a one-byte length would cut.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a<b>&\"c\"@partner.org", u"<&\"'>]]>"},
        {u"\u00e9l\u00e8ve@partner.org", u"p\u00e4ss\u20ac\U0001F511"},
        {std::u16string(300, u'u') + u"@partner.org", std::u16string(300, u'p')},
    };
    for (const auto& [user, password] : cases) {
        // Keeps the 300-character user out of the trace. The cut counts bytes: the accented user
        // takes 19 in UTF-8, so none of its characters is split.
        SCOPED_TRACE(ToUtf8(user).substr(0, 20));
        ASSERT_TRUE(api.ProvisionSecureNetwork(guids[0], user, password, setup.content));
        const std::vector<std::string> connections = peer.Connections();
        // A second run replaces the connection rather than adding one.
        ASSERT_EQ(connections.size(), 1u);
        EXPECT_EQ(StringValue(peer.Settings(connections[0]).get(), "802-1x", "identity"), ToUtf8(user));
        EXPECT_EQ(StringValue(peer.Secrets(connections[0], "802-1x").get(), "802-1x", "password"), ToUtf8(password));
    }
}

TEST_F(NetworkManagerTest, ProfilesOutsideWhatCanBeCarriedOverLeaveNetworkManagerUnchanged)
{
    const std::vector<InterfaceGuid> guids = Devices({"wlan0"});
    const std::string shipped = ShippedProfileTemplate();
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = shipped;
        ReplaceAll(text, from, to);
        // ReplaceAll leaves the text alone when the pattern is not found. Checking here names the
        // pattern that no longer matches the template, instead of letting an unchanged and
        // acceptable profile fail further down. It is EXPECT because a fatal assertion cannot be
        // used in a function that returns a value.
        EXPECT_NE(text, shipped) << from;
        return text;
    };
    // The entity row starts the template at its root element, because an XML declaration may stand
    // only at the very beginning, before any DOCTYPE. The last row ends five characters into a
    // tag, at "<Serv", so the document is never closed.
    const std::pair<std::string, std::string> cases[] = {
        {"pre-shared key",
         changed("<authentication>WPA2</authentication>", "<authentication>WPA2PSK</authentication>")},
        {"server validation off", changed(">true</PerformServerValidation>", ">false</PerformServerValidation>")},
        {"no server names", changed("<ServerNames>radius.nuvella.example</ServerNames>", "")},
        {"a server name no host name", changed("radius.nuvella.example", "radius.*")},
        {"another inner method", changed("<Type>26</Type>", "<Type>29</Type>")},
        {"an entity declaration", "<!DOCTYPE WLANProfile [<!ENTITY x \"y\">]>" + shipped.substr(shipped.find("<WLAN"))},
        {"split mid-tag", shipped.substr(0, shipped.find("<ServerNames>") + 5)},
    };
    for (const auto& [what, profile] : cases) {
        SCOPED_TRACE(what);
        // The stream is a temporary and is destroyed at the end of this statement, so the file is
        // flushed and closed before provisioning reads it.
        std::ofstream(setup.Template(), std::ios::trunc) << profile;
        EXPECT_FALSE(api.ProvisionSecureNetwork(guids[0], u"alice@partner.org", u"secret", setup.content));
        EXPECT_TRUE(peer.Connections().empty());
        // As the binding keeps them: saved before the profile was tried.
        EXPECT_EQ(SavedCredentials(), StoredCredentials(u"alice@partner.org", u"secret"));
    }
}

TEST_F(NetworkManagerTest, ARefusedOrStalledWriteFailsWithinTheBound)
{
    struct Case {
        std::string what;
        void (*misbehave)(NetworkManagerPeer&);
        // A write NetworkManager takes after the caller gave up may still
        // land, whole; the next provisioning replaces it.
        bool stalled;
    };
    const Case cases[] = {
        {"permission denied", [](NetworkManagerPeer& p) { p.RefuseWrites(); }, false},
        {"no answer within the bound", [](NetworkManagerPeer& p) { p.StallWrites(30); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarting also drops the previous row's refusal, so the stalled row does not fail for
        // the wrong reason.
        peer.Stop();
        ASSERT_TRUE(peer.Start());
        const std::vector<InterfaceGuid> guids = Devices({"wlan0"});
        c.misbehave(peer);
        const auto start = std::chrono::steady_clock::now();
        // The limit below has to lie between the two times: far enough above 1.5 s for a slow
        // machine, and well under 30 s, so that waiting for the peer's answer cannot pass.
        EXPECT_FALSE(api.ProvisionSecureNetwork(guids[0], u"alice@partner.org", u"secret", setup.content));
        // The bound is 1.5 s; the stalled peer would answer after 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        if (!c.stalled) {
            EXPECT_TRUE(peer.Connections().empty());
        }
    }
}

TEST_F(NetworkManagerTest, RemovalDeletesFromEveryDeviceAndKeepsTheKeyWhenOneDeleteFails)
{
    const std::vector<InterfaceGuid> guids = Devices({"wlan0", "wlan1"});
    // A connection is bound to its interface, so provisioning a second device adds a connection,
    // whereas provisioning the same device again replaces the one it has.
    for (const InterfaceGuid& guid : guids)
        ASSERT_TRUE(api.ProvisionSecureNetwork(guid, u"alice@partner.org", u"secret", setup.content));
    std::vector<std::string> connections = peer.Connections();
    ASSERT_EQ(connections.size(), 2u);
    peer.RefuseDelete(connections[0]);

    EXPECT_FALSE(api.RemoveSecureNetwork());
    // Exactly the refused connection is left. One failed delete makes the whole removal report
    // failure but does not keep the other connection from being deleted.
    EXPECT_EQ(peer.Connections(), std::vector<std::string>{connections[0]});
    EXPECT_TRUE(SavedCredentials());
}

TEST_F(NetworkManagerTest, RemovalSucceedsAndDeletesTheKeyWhenNoDeviceKeepsTheProfile)
{
    const std::vector<InterfaceGuid> guids = Devices({"wlan0", "wlan1"});
    struct Case {
        std::string what;
        bool provisioned;
    };
    for (const Case& c : {Case{"every profile deleted", true}, Case{"no device has the profile", false}}) {
        SCOPED_TRACE(c.what);
        // Saved directly because the second row provisions nothing and the first row's removal has
        // already deleted the key. Without this line the last check would pass there with nothing
        // to delete.
        ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, u"alice@partner.org", u"secret"));
        if (c.provisioned) {
            // Only wlan1 gets the profile, so the removal also meets wlan0, which has none. A
            // missing profile counts as removed, not as a failure.
            ASSERT_TRUE(api.ProvisionSecureNetwork(guids[1], u"alice@partner.org", u"secret", setup.content));
        }
        EXPECT_TRUE(api.RemoveSecureNetwork());
        EXPECT_TRUE(peer.Connections().empty());
        EXPECT_FALSE(SavedCredentials());
    }
}

TEST_F(NetworkManagerTest, OneClientServesEveryCheckUntilNetworkManagerRestarts)
{
    const std::string wlan0 = peer.AddWifiDevice("wlan0", kDeviceActivated);
    peer.Associate(wlan0, "Davidudi", "00:1a:2b:3c:4d:5e");
    // The checks of a session every few seconds, and what changed between.
    const struct {
        const char* what;
        std::function<void()> change;
        std::u16string ssid;
        // How many times the provider may read NetworkManager's whole object tree during the
        // step's one query.
        std::size_t objectReads;
    } steps[] = {
        {"the first check reads all objects", [] {}, u"Davidudi", 1},
        {"a second check reads none", [] {}, u"Davidudi", 0},
        {"a roam announced just before a check is seen by it",
         [&] { peer.Associate(wlan0, "Davidudi2", "00:1a:2b:3c:4d:5f"); }, u"Davidudi2", 0},
        {"a restarted NetworkManager is read anew",
         [&] {
             // The new peer has only wlan1, so an answer from objects remembered from the old one
             // would be "Davidudi2" rather than "Other". The ASSERT below leaves only this lambda;
             // the query after it still runs.
             peer.Stop();
             ASSERT_TRUE(peer.Start());
             peer.Associate(peer.AddWifiDevice("wlan1", kDeviceActivated), "Other", "00:1a:2b:3c:4d:60");
         },
         u"Other", 1},
    };
    // The steps depend on their order, since each starts from what the client learned in the one
    // before. The second can expect 0 reads only because the first made 1, and the roam must
    // arrive as an announced change, not through a new read.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Taken after the change, so reads during the change, or a count begun anew by a restarted
        // peer, stay out of the difference.
        const std::size_t readsBefore = peer.ObjectReads();
        WlanConnectionInfo connection;
        ASSERT_TRUE(api.QueryCurrentConnection(connection));
        EXPECT_EQ(connection.ssid, step.ssid);
        EXPECT_EQ(peer.ObjectReads() - readsBefore, step.objectReads);
    }
}

TEST_F(NetworkManagerTest, WithoutNetworkManagerTheServiceIsAbsent)
{
    peer.AddWifiDevice("wlan0", kDeviceActivated);
    // Only NetworkManager leaves; the private bus keeps running. The binding has to notice a
    // missing service on a working bus.
    peer.Stop();

    EXPECT_FALSE(api.IsAvailable());
    WlanConnectionInfo connection;
    EXPECT_FALSE(api.QueryCurrentConnection(connection));
    std::vector<WlanInterfaceRecord> interfaces;
    EXPECT_FALSE(api.EnumerateInterfaces(interfaces));
    // Differs from a running NetworkManager that lacks the profile, where removal succeeds: here
    // there is no one to ask whether a profile is left.
    EXPECT_FALSE(api.RemoveSecureNetwork());
}

namespace {

// Someone else's "Davidudi": the user's own network, never ours to touch.
GVariant* UsersOwnConnection(const char* interfaceName, const char* privateTo)
{
    const GObjectPointer<NMConnection> connection(nm_simple_connection_new());
    NMSetting* settings = nm_setting_connection_new();
    char* uuid = nm_utils_uuid_generate();
    // Name, type and SSID equal those the provider writes, so only the missing mark tells this
    // connection from ours. A null interfaceName stands in a value's place, so it leaves the
    // connection unbound to a device instead of ending the list; the final nullptr ends it.
    g_object_set(settings, NM_SETTING_CONNECTION_ID, "Davidudi", NM_SETTING_CONNECTION_UUID, uuid,
                 NM_SETTING_CONNECTION_TYPE, NM_SETTING_WIRELESS_SETTING_NAME, NM_SETTING_CONNECTION_INTERFACE_NAME,
                 interfaceName, nullptr);
    g_free(uuid);
    // A connection without permissions is open to all users of the machine.
    if (privateTo)
        nm_setting_connection_add_permission(NM_SETTING_CONNECTION(settings), "user", privateTo, nullptr);
    // The connection takes ownership of the setting, so neither setting is released here. The UUID
    // string and the SSID bytes are freed because g_object_set makes its own copy or reference.
    nm_connection_add_setting(connection.get(), settings);
    NMSetting* wireless = nm_setting_wireless_new();
    // An SSID is bytes without a terminator, hence the length 8 for "Davidudi".
    GBytes* ssid = g_bytes_new_static("Davidudi", 8);
    g_object_set(wireless, NM_SETTING_WIRELESS_SSID, ssid, nullptr);
    g_bytes_unref(ssid);
    nm_connection_add_setting(connection.get(), wireless);
    return nm_connection_to_dbus(connection.get(), NM_CONNECTION_SERIALIZE_ALL);
}

// The provider's own connections: those carrying its mark.
std::vector<std::string> OwnConnections(NetworkManagerPeer& peer)
{
    std::vector<std::string> own;
    for (const std::string& path : peer.Connections()) {
        const GVariantPointer settings = peer.Settings(path);
        // Yields null when the connection has no "user" setting, as with the users' own ones. The
        // null is carried through data and skips the lookup of the mark.
        const GVariantPointer user(g_variant_lookup_value(settings.get(), "user", G_VARIANT_TYPE("a{sv}")));
        const GVariantPointer data(user ? g_variant_lookup_value(user.get(), "data", G_VARIANT_TYPE("a{ss}"))
                                        : nullptr);
        const char* mark = nullptr;
        // "&s" lends a pointer into data instead of copying, so mark may be used only while data
        // is alive.
        if (data && g_variant_lookup(data.get(), "example.nuvella.connect.owner", "&s", &mark) &&
            std::string(mark) == "1")
            own.push_back(path);
    }
    return own;
}

// Whether libnm, as NetworkManager's clients do, finds the connection fit
// for the device's only access point.
bool AccessPointAccepts(const std::string& interfaceName, GVariant* settings)
{
    uint32_t error = 0;
    // Connects a client of its own, so the verdict does not rest on anything the provider under
    // test has cached.
    const std::unique_ptr<NetworkManagerClient> client = NetworkManagerClient::Connect(std::chrono::seconds(5), error);
    if (!client)
        return false;
    const NetworkManagerClient::Call call(*client, std::chrono::seconds(5));
    // The device and its access points belong to the client's cache. They are not released here
    // and must not be used after client is gone.
    NMDevice* device = nm_client_get_device_by_iface(client->Objects(), interfaceName.c_str());
    const GPtrArray* accessPoints = device ? nm_device_wifi_get_access_points(NM_DEVICE_WIFI(device)) : nullptr;
    const GObjectPointer<NMConnection> connection(nm_simple_connection_new_from_dbus(settings, nullptr));
    // Requires exactly one access point, so that element 0 is surely the one the test added. A
    // missing device, a failed connection to the bus or unreadable settings also give false, so
    // false alone does not prove the access point incompatible.
    return accessPoints && accessPoints->len == 1 && connection &&
           nm_access_point_connection_valid(NM_ACCESS_POINT(accessPoints->pdata[0]), connection.get());
}

}  // namespace

// The secure network on a shared desktop: private to the user who ran the
// wizard, marked as ours, preferred, joining mixed-mode access points, and
// never touching a user's own "Davidudi"; Remove leaves nothing of ours.
TEST_F(NetworkManagerTest, OurConnectionOnASharedDesktop)
{
    // Bundles references to one row's objects. They are locals of the loop below, so a scene must
    // not be kept beyond its iteration.
    struct Scene {
        NetworkManagerPeer& peer;
        ProvisioningInstallation& setup;
        CWlanApi& wlan;
        CLocalOperations& helper;
        const std::string& wlan0;
        const InterfaceGuid& guid;
    };
    struct Row {
        std::string what;
        std::function<void(Scene&)> run;
    };
    // The helper's operations run inside this process, so the user the connection must be private
    // to is this process's effective user.
    const std::string account = AccountName(::geteuid());
    ASSERT_FALSE(account.empty());
    const Row rows[] = {
        {"private to the wizard's user, marked, preferred, no group cipher pinned",
         [&](Scene& s) {
             // WPA/WPA2 mixed mode: pairwise CCMP or TKIP, group TKIP.
             s.peer.AddAccessPoint(s.wlan0, "Davidudi", "00:1a:2b:3c:4d:5e",
                                   NM_802_11_AP_SEC_KEY_MGMT_802_1X | NM_802_11_AP_SEC_PAIR_CCMP |
                                       NM_802_11_AP_SEC_PAIR_TKIP | NM_802_11_AP_SEC_GROUP_TKIP);
             ASSERT_EQ(s.helper.ProvisionSecureNetwork(s.guid, u"alice@partner.org", u"secret"), HelperReply::Done);
             const std::vector<std::string> own = OwnConnections(s.peer);
             ASSERT_EQ(own.size(), 1u);
             const GVariantPointer settings = s.peer.Settings(own[0]);
             // libnm writes a permission as type, name and a reserved part separated by colons;
             // the reserved part is empty, hence the trailing colon.
             EXPECT_EQ(StringListValue(settings.get(), "connection", "permissions"),
                       std::vector<std::string>{"user:" + account + ":"});
             const GVariantPointer priority(g_variant_lookup_value(
                 GVariantPointer(g_variant_lookup_value(settings.get(), "connection", G_VARIANT_TYPE("a{sv}"))).get(),
                 "autoconnect-priority", G_VARIANT_TYPE_INT32));
             ASSERT_TRUE(priority);
             // NetworkManager prefers the higher priority when several connections could start by
             // themselves, and the default is 0. Any positive value puts ours ahead of a user's
             // own "Davidudi" left at the default.
             EXPECT_GT(g_variant_get_int32(priority.get()), 0);
             EXPECT_EQ(StringListValue(settings.get(), "802-11-wireless-security", "pairwise"),
                       std::vector<std::string>{"ccmp"});
             // The access point above encrypts group traffic with TKIP. A connection that allowed
             // only CCMP for the group would be rejected by it, although CCMP is right for the
             // pairwise cipher.
             EXPECT_FALSE(HasValue(settings.get(), "802-11-wireless-security", "group"));
             EXPECT_TRUE(AccessPointAccepts("wlan0", settings.get()));
         }},
        {"a user's own Davidudi, bound, unbound or private, outlives provisioning and Remove",
         [&](Scene& s) {
             std::vector<std::pair<std::string, GVariantPointer>> theirs;
             for (const auto& [boundTo, privateTo] :
                  {std::pair<const char*, const char*>{"wlan0", nullptr}, {nullptr, nullptr}, {"wlan0", "bob"}}) {
                 const std::string path = s.peer.AddConnection(UsersOwnConnection(boundTo, privateTo));
                 // The settings are recorded as NetworkManager reports them before any
                 // provisioning, so the comparison at the end shows any alteration, not just a
                 // deletion.
                 theirs.emplace_back(path, s.peer.Settings(path));
             }
             ASSERT_EQ(s.helper.ProvisionSecureNetwork(s.guid, u"alice@partner.org", u"secret"), HelperReply::Done);
             // The second run must find and replace our connection among four with the same name
             // and SSID, which leaves one of ours and the three others.
             ASSERT_EQ(s.helper.ProvisionSecureNetwork(s.guid, u"alice@partner.org", u"secret2"), HelperReply::Done);
             EXPECT_EQ(OwnConnections(s.peer).size(), 1u);
             EXPECT_EQ(s.helper.RemoveSecureNetwork(), HelperReply::Done);
             EXPECT_TRUE(OwnConnections(s.peer).empty());
             ASSERT_EQ(s.peer.Connections().size(), theirs.size());
             for (const auto& [path, settings] : theirs)
                 EXPECT_TRUE(g_variant_equal(s.peer.Settings(path).get(), settings.get())) << path;
         }},
        {"Remove deletes ours on an adapter not plugged in today",
         [&](Scene& s) {
             const std::string wlan1 = s.peer.AddWifiDevice("wlan1", kDeviceDisconnected);
             const std::vector<InterfaceGuid> guids = s.setup.Guids();
             ASSERT_EQ(guids.size(), 2u);
             ASSERT_EQ(s.helper.ProvisionSecureNetwork(guids[1], u"alice@partner.org", u"secret"), HelperReply::Done);
             // The connection stays in NetworkManager after its adapter is gone. Removal that only
             // went through the devices present would miss it and still report success.
             s.peer.UnplugDevice(wlan1);
             EXPECT_EQ(s.helper.RemoveSecureNetwork(), HelperReply::Done);
             EXPECT_TRUE(s.peer.Connections().empty());
             EXPECT_FALSE(SavedCredentials());
         }},
        {"a key file that cannot be removed fails Remove",
         [&](Scene& s) {
             ASSERT_EQ(s.helper.ProvisionSecureNetwork(s.guid, u"alice@partner.org", u"secret"), HelperReply::Done);
             const fs::path keyFile = LocalMachineStore().KeyFile(kCredentialsKeyPath);
             fs::remove(keyFile);
             // Puts a non-empty directory where the key file was. A plain remove fails on it even
             // for root, whom file permissions would not stop.
             fs::create_directories(keyFile / "held");
             // The connection itself is deleted, as the next check shows, yet the reply is a
             // failure because the saved credentials could not be removed.
             EXPECT_EQ(s.helper.RemoveSecureNetwork(), HelperReply::NetworkManagerRefused);
             EXPECT_TRUE(OwnConnections(s.peer).empty());
             // Clears the obstacle, so that the next row and later tests can save and delete
             // credentials again.
             fs::remove_all(keyFile);
         }},
        {"the networks page lists managed, available adapters by hardware and interface name",
         [&](Scene& s) {
             s.peer.AddWifiDevice("wlan1", kDeviceUnavailable);
             const std::string wlan2 = s.peer.AddWifiDevice("wlan2", kDeviceDisconnected);
             s.peer.SetDeviceProperty(wlan2, "Managed", g_variant_new_boolean(FALSE));
             std::vector<WlanInterfaceRecord> interfaces;
             ASSERT_TRUE(s.wlan.EnumerateInterfaces(interfaces));
             // wlan1 is left out as unavailable and wlan2 as unmanaged, which leaves wlan0.
             ASSERT_EQ(interfaces.size(), 1u);
             EXPECT_EQ(interfaces[0].description, u"wlan0");
             EXPECT_EQ(DescribeInterface("Intel Corporation", "Wireless 8265 / 8275", "wlp2s0"),
                       "Intel Corporation Wireless 8265 / 8275 (wlp2s0)");
             // With a null vendor and an empty product the interface name stands alone, without
             // parentheses.
             EXPECT_EQ(DescribeInterface(nullptr, "", "wlp2s0"), "wlp2s0");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts with an empty peer, no saved credentials and one disconnected device.
        // The credentials need their own deletion because they are kept outside the peer and
        // survive its restart.
        peer.Stop();
        ASSERT_TRUE(peer.Start());
        DeleteCredentials();
        const std::string wlan0 = peer.AddWifiDevice("wlan0", kDeviceDisconnected);
        const std::vector<InterfaceGuid> guids = setup.Guids();
        ASSERT_EQ(guids.size(), 1u);
        CWlanApi wlan;
        CLocalOperations helper(setup.content, wlan, SystemClock());
        Scene scene{peer, setup, wlan, helper, wlan0, guids[0]};
        // A fatal assertion inside a row returns only from that row's function, so the remaining
        // rows still run.
        row.run(scene);
    }
}
