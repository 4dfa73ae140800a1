// The secure network written by the provider's own code into a real
// NetworkManager: its keyfile, who can see it, a second provisioning, the
// configured CA store, removal beside users' own networks of the same name,
// and the full path, which fails cleanly where no Wi-Fi device exists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "credentials/encode_credential.h"
#include "platform/wlan/interface_guid.h"
#include "platform/wlan/nvxwlan.h"
#include "real_peers.h"
#include "support/provisioning_installation.h"
#include "support/temp_folder.h"
#include "wlan/wlan_api.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kPassword[] = u"Pa55&word";
// The ca-cert value expected when the installation configures none; its contents also serve as the
// operator's certificate further down.
constexpr char kSystemCaStore[] = "/etc/ssl/certs/ca-certificates.crt";

// Each test starts with no connections at all, so the tests can count files and compare complete
// sets of them.
class RealNetworkManager : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip must come before the deletion below: it returns from SetUp and keeps the test
        // body from running, so a NetworkManager outside the prepared namespaces never loses its
        // connections.
        if (OwnerUser().empty())
            GTEST_SKIP() << "runs only inside in_namespaces.sh, beside its own NetworkManager";
        DeleteAllConnections();
        ASSERT_TRUE(ConnectionFiles().empty());
    }

    // The oakcell user's name as the network receives it.
    std::u16string EncodedOakcellUser(const std::u16string& password = kPassword) const
    {
        // The password is part of the encoding, so a name encoded with one password does not serve
        // for another. The check is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value.
        std::u16string encoded;
        EXPECT_TRUE(EncodeCredential(encoded, kOakcellUser, password));
        return encoded;
    }

    // Our one keyfile.
    Keyfile OwnKeyfile() const
    {
        // With no file, or an unreadable one, the result is an empty Keyfile, so callers go on to
        // fail their own comparisons instead of reading from an empty vector.
        const std::vector<fs::path> own = OwnConnectionFiles();
        EXPECT_EQ(own.size(), 1u);
        return own.empty() ? Keyfile() : ReadKeyfile(own.front()).value_or(Keyfile());
    }

    // The installation with default settings; its path goes to the provider, which takes the
    // network's configuration from there.
    ProvisioningInstallation setup;
};

std::string Uuid(const Keyfile& keyfile)
{
    // Looks before calling at(), which would throw on a missing group or key; "" means that the
    // connection has no uuid.
    return keyfile.contains("connection") && keyfile.at("connection").contains("uuid")
               ? keyfile.at("connection").at("uuid")
               : "";
}

// The connection's object path, as root reads it.
std::string DbusPath(const std::string& uuid)
{
    // Terse output has one "UUID:DBUS-PATH" line for each connection. With a uuid of 36 characters
    // the path begins 37 after the match, past the colon, and FirstLine drops the connections that
    // follow.
    const ToolRun run = RunProgram({"nmcli", "-t", "-f", "UUID,DBUS-PATH", "connection", "show"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t line = run.output.find(uuid + ":");
    return line == std::string::npos ? "" : FirstLine(run.output.substr(line + uuid.size() + 1));
}

}  // namespace

TEST_F(RealNetworkManager, TheKeyfileHoldsTheSecureNetworkWithOnlyTheRealmInTheClear)
{
    struct Case {
        std::string what;
        std::u16string userAsSent;
        std::string outerIdentity;
    };
    const Case cases[] = {
        {"an oakcell user's encoded name", EncodedOakcellUser(), "anonymous@OakCell.Example"},
        {"a plain name", u"alice@partner.org", "anonymous@partner.org"},
        {"a name without a realm", u"alice", "anonymous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the next case would update the connection of the one before instead of
        // creating its own.
        DeleteAllConnections();
        ASSERT_EQ(WriteSecureNetwork(setup.installation.Path(), "wlan0", c.userAsSent, kPassword, OwnerUser()),
                  NVXWLAN_ERROR_SUCCESS);

        const std::vector<fs::path> files = ConnectionFiles();
        ASSERT_EQ(files.size(), 1u);
        struct stat status {};
        ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
        // The mask keeps the setuid, setgid and sticky bits beside the permissions, so none of
        // them may be set either. The file holds the password in plain text, hence root alone may
        // read it.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(status.st_gid, 0u);

        Keyfile keyfile = ReadKeyfile(files[0]).value();
        EXPECT_FALSE(Uuid(keyfile).empty());
        // The uuid is not known beforehand; once seen to be present it is taken out, so that
        // everything else can be compared exactly.
        keyfile["connection"].erase("uuid");
        // The complete keyfile is compared, so a setting that is added, lost or changed by the
        // provider or by NetworkManager fails the test, even in a group that seems unrelated.
        const Keyfile expected = {
            {"connection",
             {{"id", "Davidudi"},
              {"type", "wifi"},
              {"interface-name", "wlan0"},
              {"autoconnect-priority", "10"},
              {"permissions", "user:" + OwnerUser() + ":;"}}},
            {"wifi", {{"mode", "infrastructure"}, {"ssid", "Davidudi"}}},
            // WPA2-Enterprise with CCMP; the group cipher is the access point's.
            {"wifi-security", {{"key-mgmt", "wpa-eap"}, {"proto", "rsn;"}, {"pairwise", "ccmp;"}}},
            {"802-1x",
             {{"eap", "peap;"},
              {"phase2-auth", "mschapv2"},
              {"anonymous-identity", c.outerIdentity},
              {"identity", ToUtf8(c.userAsSent)},
              {"password", ToUtf8(kPassword)},
              {"domain-match", "radius.nuvella.example"},
              {"ca-cert", kSystemCaStore}}},
            {"ipv4", {{"method", "auto"}}},
            {"ipv6", {{"addr-gen-mode", "default"}, {"method", "auto"}}},
            {"proxy", {}},
            {"user", {{"example.nuvella.connect.owner", "1"}}},
        };
        EXPECT_EQ(keyfile, expected);
    }
}

TEST_F(RealNetworkManager, OnlyTheOwnerSeesTheConnectionAndLikeAnyPrivateOneMayReadAndChangeIt)
{
    ASSERT_EQ(WriteSecureNetwork(setup.installation.Path(), "wlan0", EncodedOakcellUser(), kPassword, OwnerUser()),
              NVXWLAN_ERROR_SUCCESS);
    const std::string uuid = Uuid(OwnKeyfile());
    const std::string path = DbusPath(uuid);
    ASSERT_FALSE(path.empty());
    // The arguments after "call" are service, object path, interface and method.
    const std::vector<std::string> getSettings = {"busctl",     "--system",
                                                  "call",       "org.freedesktop.NetworkManager",
                                                  path,         "org.freedesktop.NetworkManager.Settings.Connection",
                                                  "GetSettings"};
    // Here a signature and one argument follow the method: "s" announces a string, and "802-1x"
    // names the setting whose secrets are wanted.
    const std::vector<std::string> getSecrets = {"busctl",     "--system",
                                                 "call",       "org.freedesktop.NetworkManager",
                                                 path,         "org.freedesktop.NetworkManager.Settings.Connection",
                                                 "GetSecrets", "s",
                                                 "802-1x"};
    const std::vector<std::string> properties = {"busctl",
                                                 "--system",
                                                 "call",
                                                 "org.freedesktop.NetworkManager",
                                                 path,
                                                 "org.freedesktop.DBus.Properties",
                                                 "GetAll",
                                                 "s",
                                                 "org.freedesktop.NetworkManager.Settings.Connection"};

    // Another local user: not listed, no settings, no secrets.
    for (const std::vector<std::string>& list : {std::vector<std::string>{"nmcli", "-t", "connection", "show"},
                                                 std::vector<std::string>{"nmcli", "-s", "-t", "connection", "show"}}) {
        // Listing succeeds for the other user but must leave the connection out, both with and
        // without the "-s" that asks for secrets.
        const ToolRun run = RunProgramAs(OtherUser(), list);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("Davidudi"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(uuid), std::string::npos) << run.output;
    }
    // Knowing the uuid must not help: asking for exactly this connection fails.
    const ToolRun shown = RunProgramAs(OtherUser(), {"nmcli", "-s", "connection", "show", "uuid", uuid});
    EXPECT_NE(shown.exitCode, 0) << shown.output;
    EXPECT_EQ(shown.output.find(ToUtf8(kPassword)), std::string::npos) << shown.output;
    // These calls go straight to the bus, so the refusal comes from NetworkManager itself and not
    // from filtering in nmcli.
    for (const auto& call : {getSettings, getSecrets}) {
        const ToolRun run = RunProgramAs(OtherUser(), call);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("no permission"), std::string::npos) << run.output;
    }
    // On the bus, as for every connection, only its object and file name
    // show: nothing of the account.
    const ToolRun shownOnTheBus = RunProgramAs(OtherUser(), properties);
    // Unlike the two calls before, this one is expected to succeed, which is why the output is
    // searched for parts of the account name and for the password.
    EXPECT_EQ(shownOnTheBus.exitCode, 0) << shownOnTheBus.output;
    EXPECT_EQ(shownOnTheBus.output.find("OakCell"), std::string::npos) << shownOnTheBus.output;
    EXPECT_EQ(shownOnTheBus.output.find("alice"), std::string::npos) << shownOnTheBus.output;
    EXPECT_EQ(shownOnTheBus.output.find(ToUtf8(kPassword)), std::string::npos) << shownOnTheBus.output;

    // The owner: sees it, reads its password and changes it through
    // NetworkManager, as with any connection private to them. (The password
    // is read through GetSecrets itself: "nmcli -s" run as a user now and
    // then prints none under load, though NetworkManager's log shows it
    // handed the secrets over.)
    EXPECT_NE(RunProgramAs(OwnerUser(), {"nmcli", "-t", "connection", "show"}).output.find(uuid), std::string::npos);
    // The same call that was refused to the other user above, so the only difference is who makes
    // it.
    const ToolRun secrets = RunProgramAs(OwnerUser(), getSecrets);
    EXPECT_EQ(secrets.exitCode, 0) << secrets.output;
    EXPECT_NE(secrets.output.find(ToUtf8(kPassword)), std::string::npos) << secrets.output;
    const ToolRun changed = RunProgramAs(
        OwnerUser(), {"nmcli", "connection", "modify", "uuid", uuid, "802-1x.domain-match", "radius.other.example"});
    EXPECT_EQ(changed.exitCode, 0) << changed.output;
    // Read back from the file on disk, which shows that the change was saved and not only held in
    // memory.
    EXPECT_EQ(OwnKeyfile()["802-1x"]["domain-match"], "radius.other.example");
    // The other user cannot.
    const ToolRun refused = RunProgramAs(
        OtherUser(), {"nmcli", "connection", "modify", "uuid", uuid, "802-1x.domain-match", "radius.evil.example"});
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    // Still the owner's value: the refused change left no trace in the file.
    EXPECT_EQ(OwnKeyfile()["802-1x"]["domain-match"], "radius.other.example");
}

TEST_F(RealNetworkManager, ASecondProvisioningUpdatesTheSameConnection)
{
    ASSERT_EQ(WriteSecureNetwork(setup.installation.Path(), "wlan0", EncodedOakcellUser(), kPassword, OwnerUser()),
              NVXWLAN_ERROR_SUCCESS);
    const std::string uuid = Uuid(OwnKeyfile());
    // Differs from the first password, so the stored password and the encoded name must both
    // change while the uuid stays.
    const std::u16string newPassword = u"n3w-Pa55";
    ASSERT_EQ(WriteSecureNetwork(setup.installation.Path(), "wlan0", EncodedOakcellUser(newPassword), newPassword,
                                 OwnerUser()),
              NVXWLAN_ERROR_SUCCESS);
    // Counts all connections, not only those recognised as ours, so a second one written without
    // our mark would be noticed too.
    ASSERT_EQ(ConnectionFiles().size(), 1u);
    Keyfile keyfile = OwnKeyfile();
    EXPECT_EQ(Uuid(keyfile), uuid);
    EXPECT_EQ(keyfile["802-1x"]["password"], ToUtf8(newPassword));
    // Compared with a newly computed encoding, which relies on EncodeCredential giving the same
    // result for the same name and password.
    EXPECT_EQ(keyfile["802-1x"]["identity"], ToUtf8(EncodedOakcellUser(newPassword)));
}

TEST_F(RealNetworkManager, TheConfiguredCaCertificateReachesCaCert)
{
    const TempFolder folder;
    // A copy of the system store under another path: the contents are real certificates, while the
    // path tells the configured value from the default.
    const fs::path operatorCa = folder.Write("operator-ca.pem", ReadWholeFile(kSystemCaStore));
    // This installation is used in place of the fixture's, as the setting has to be in its
    // configuration when the provider reads it.
    const ProvisioningInstallation configured("oakcell", "wlanCaCertificate=" + operatorCa.string() + "\n");
    ASSERT_EQ(WriteSecureNetwork(configured.installation.Path(), "wlan0", u"alice@partner.org", kPassword, OwnerUser()),
              NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(OwnKeyfile()["802-1x"]["ca-cert"], operatorCa.string());
}

TEST_F(RealNetworkManager, RemoveDeletesOursAndLeavesTheUsersOwnDavidudiByteForByte)
{
    // The users' own networks of the same name: one for everybody, one
    // private to the owner.
    ToolRun made = RunProgram({"nmcli", "connection", "add", "type", "wifi", "con-name", "Davidudi", "ifname", "wlan0",
                               "ssid", "Davidudi", "wifi-sec.key-mgmt", "wpa-psk", "wifi-sec.psk", "their own key"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    made = RunProgramAs(OwnerUser(), {"nmcli", "connection", "add", "type", "wifi", "con-name", "Davidudi", "ssid",
                                      "Davidudi", "connection.permissions", "user:" + OwnerUser()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Maps each path to the file's bytes, so the comparison at the end notices a file that was
    // removed, added, renamed or rewritten.
    std::map<fs::path, std::string> theirs;
    for (const fs::path& file : ConnectionFiles())
        theirs[file] = ReadWholeFile(file);
    // Makes sure that both networks really reached the disk; an empty map here would let the final
    // comparison pass without proving anything.
    ASSERT_EQ(theirs.size(), 2u);
    // Ours on two interfaces.
    for (const char* interfaceName : {"wlan0", "wlan1"}) {
        ASSERT_EQ(
            WriteSecureNetwork(setup.installation.Path(), interfaceName, EncodedOakcellUser(), kPassword, OwnerUser()),
            NVXWLAN_ERROR_SUCCESS);
    }
    // Two interfaces give two connections, whereas provisioning one interface twice updates a
    // single one. Removal therefore has to find several of ours, and cannot go by the name, which
    // the users' networks share.
    ASSERT_EQ(OwnConnectionFiles().size(), 2u);

    // The provider has to lie in the installation under its library name before the CWlanApi is
    // created, so that it can be found there.
    ASSERT_TRUE(fs::copy_file(NVX_WLAN_NETWORKMANAGER, setup.installation.Path() / NVXWLAN_LIBRARY_NAME));
    const CWlanApi api;
    EXPECT_TRUE(api.RemoveSecureNetwork());

    EXPECT_TRUE(OwnConnectionFiles().empty());
    std::map<fs::path, std::string> left;
    for (const fs::path& file : ConnectionFiles())
        left[file] = ReadWholeFile(file);
    // Four files existed before the removal; exactly the first two may remain, unchanged.
    EXPECT_EQ(left, theirs);
}

TEST_F(RealNetworkManager, TheFullPathWithoutAWifiDeviceFailsAndWritesNothing)
{
    ASSERT_TRUE(fs::copy_file(NVX_WLAN_NETWORKMANAGER, setup.installation.Path() / NVXWLAN_LIBRARY_NAME));
    const CWlanApi api;
    // Available means that the provider could be loaded, not that there is a device: the
    // enumeration that follows fails.
    EXPECT_TRUE(api.IsAvailable());
    std::vector<WlanInterfaceRecord> interfaces;
    EXPECT_FALSE(api.EnumerateInterfaces(interfaces));
    EXPECT_TRUE(interfaces.empty());

    // The GUID is computed from the interface name alone, so a well-formed one exists even though
    // there is no wlan0 to match it.
    EXPECT_FALSE(api.ProvisionSecureNetwork(InterfaceGuidFromName("wlan0"), kOakcellUser, kPassword, setup.content,
                                            OwnerUser()));
    EXPECT_TRUE(ConnectionFiles().empty());
    // Asks NetworkManager as well as the disk, since a connection can exist in memory without a
    // file.
    EXPECT_EQ(RunProgram({"nmcli", "-t", "connection", "show"}).output, "");
}
