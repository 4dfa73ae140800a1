// Listing interfaces, provisioning the secure network and removing it
// through the WLAN binding, against the simulator provider in a test
// installation: the shipped settings and profile template, the credentials
// in a machine store inside the folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "credentials/encode_credential.h"
#include "eap_document_reader.h"
#include "support/installation.h"
#include "support/provisioning_installation.h"
#include "support/simulated_wlan.h"
#include "wlan/profile_template.h"
#include "wlan/wlan_api.h"

namespace fs = std::filesystem;

namespace {

// Each test sets up an installation with chosen interfaces, calls CWlanApi on it and compares what
// the provider and the credential store hold afterwards. The simulator's state lives in a file
// inside the installation, so tests can seed it, read it back or damage it. The failure tables
// carry a callback that breaks one thing; it runs after the installation is complete and before
// the CWlanApi object is made. Together the tests fix the order of provisioning: credentials
// first, then the profile, then the user data.
const fs::path kIncompleteProviders = NVX_INCOMPLETE_PROVIDERS;

// Starts without profiles; WithProfiles adds them. For "wlan0" the second text is "Adapter wlan0",
// so interfaces differ in more than their name.
SimulatedInterface Interface(std::string name, std::uint32_t state = wlan_interface_state_connected)
{
    return {name, "Adapter " + name, state, std::nullopt, {}, {}};
}

// The XML is just enough to carry the name, and the user data starts empty. With undeletable set
// the simulator refuses to delete the profile, which the removal tests use to make one interface
// fail.
SimulatedProfile Profile(std::string name, bool undeletable = false)
{
    return {name, "<WLANProfile><name>" + name + "</name></WLANProfile>", "", undeletable};
}

// Works on its own copy of the interface and returns it, so calls can be nested inside a table
// row.
SimulatedInterface WithProfiles(SimulatedInterface item, std::vector<SimulatedProfile> profiles)
{
    item.profiles = std::move(profiles);
    return item;
}

// A provisioning installation whose simulator provider lists the interfaces.
class SimulatedProvisioning : public ProvisioningInstallation {
public:
    // The base class is constructed first, so the installation folder exists by the time the
    // simulator and its interface list are put into it.
    explicit SimulatedProvisioning(const std::vector<SimulatedInterface>& interfaces,
                                   const std::string& oakcellId = "oakcell")
        : ProvisioningInstallation(oakcellId)
    {
        InstallSimulatedWlan(NVX_WLAN_SIMULATOR, installation.Path(), interfaces);
    }

    // Reads the state anew on each call, so a result taken before an API call does not show what
    // that call changed.
    std::vector<SimulatedInterface> State() const { return ReadSimulatedWlanState(installation.Path()); }
    // The provider swapped for one of the small test providers.
    void UseProvider(const std::string& variant) const
    {
        const fs::path target = installation.Path() / NVXWLAN_LIBRARY_NAME;
        // The old library has to go first: copy_file without an overwrite option fails when the
        // target exists.
        fs::remove(target);
        fs::copy_file(kIncompleteProviders / variant / NVXWLAN_LIBRARY_NAME, target);
    }
};

std::string Utf8(std::u16string_view text)
{
    return ToUtf8(text);
}

// The names of each interface's profiles, in the service's order.
std::vector<std::vector<std::string>> ProfileNames(const std::vector<SimulatedInterface>& interfaces)
{
    std::vector<std::vector<std::string>> names;
    for (const auto& item : interfaces) {
        // An interface without profiles still gets its own empty list, so positions match the
        // interfaces: {{"Other"}, {}} means the second one holds nothing.
        names.emplace_back();
        for (const auto& profile : item.profiles)
            names.back().push_back(profile.name);
    }
    return names;
}

}  // namespace

TEST(Provisioning, OakcellUsersGiveTheirEncodedName)
{
    struct Case {
        std::string what;
        std::string providerId;
        std::u16string user;
        bool encoded;
        std::string outerIdentity;
    };
    const Case cases[] = {
        {"oakcell", "oakcell", kOakcellUser, true, "anonymous@OakCell.Example"},
        {"id in mixed case", "OakCell", kOakcellUser, true, "anonymous@OakCell.Example"},
        {"id in upper case", "OAKCELL", kOakcellUser, true, "anonymous@OakCell.Example"},
        {"no realm", "oakcell", u"alice", false, "anonymous"},
        {"another provider's realm", "oakcell", u"alice@partner.org", false, "anonymous@partner.org"},
        {"a realm of no provider", "oakcell", u"alice@elsewhere.example", false, "anonymous@elsewhere.example"},
        {"a provider whose id only begins with oakcell", "oakcell2", kOakcellUser, false, "anonymous@OakCell.Example"},
    };
    const std::u16string password = u"Pa55&word";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedProvisioning setup({Interface("wlan0"), Interface("wlan1")}, c.providerId);
        std::u16string networkUser = c.user;
        if (c.encoded) {
            ASSERT_TRUE(EncodeCredential(networkUser, c.user, password));
            EXPECT_TRUE(networkUser.starts_with(u"alice|"));
            EXPECT_TRUE(networkUser.ends_with(u"@OakCell.Example"));
        }

        const CWlanApi api;
        ASSERT_TRUE(api.ProvisionSecureNetwork(setup.Guids().at(1), c.user, password, setup.content));

        const auto state = setup.State();
        EXPECT_TRUE(state.at(0).profiles.empty());
        ASSERT_EQ(state.at(1).profiles.size(), 1u);
        const SimulatedProfile& profile = state[1].profiles[0];
        EXPECT_EQ(profile.name, "Davidudi");
        EXPECT_EQ(profile.xml, JoinedLines(ShippedProfileTemplate()));
        // Only the realm goes in the clear; the name, encoded or not, inside.
        EXPECT_EQ(EapXPathValue(profile.eapUserData, kEapRoutingIdentity), c.outerIdentity);
        EXPECT_EQ(EapXPathValue(profile.eapUserData, kEapUsername), Utf8(networkUser));
        EXPECT_EQ(EapXPathValue(profile.eapUserData, kEapPassword), Utf8(password));
        // The store keeps what the user typed.
        EXPECT_EQ(SavedCredentials(), StoredCredentials(c.user, password));
    }
}

TEST(Provisioning, CredentialsReachTheServiceAsTyped)
{
    struct Case {
        std::u16string user;
        std::u16string password;
        // The password inside the stored document.
        std::string written;
    };
    const Case cases[] = {
        {u"tom&jerry@partner.org", u"p<ss&word>", "p&lt;ss&amp;word&gt;"},
        {u"j\u00fcrgen@nuvella.net", u"\"Gr\u00fc\u00dfe\" \u20ac",
         "\"Gr\xC3\xBC\xC3\x9F"
         "e\" \xE2\x82\xAC"},
        {std::u16string(300, u'u') + u"@nuvella.net", std::u16string(300, u'x'), std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.password));
        const SimulatedProvisioning setup({Interface("wlan0")});
        const CWlanApi api;
        ASSERT_TRUE(api.ProvisionSecureNetwork(setup.Guids().at(0), c.user, c.password, setup.content));
        const std::string eap = setup.State().at(0).profiles.at(0).eapUserData;
        EXPECT_NE(eap.find("<MsChapV2:Password>" + c.written + "</MsChapV2:Password>"), std::string::npos);
        EXPECT_EQ(EapXPathValue(eap, kEapUsername), Utf8(c.user));
        EXPECT_EQ(EapXPathValue(eap, kEapPassword), Utf8(c.password));
    }
}

// A second run for the same interface must leave one profile, with the second user's data in it,
// and must overwrite the stored credentials as well.
TEST(Provisioning, RunningAgainReplacesProfileAndUserData)
{
    const SimulatedProvisioning setup({Interface("wlan0")});
    const CWlanApi api;
    const InterfaceGuid wlan0 = setup.Guids().at(0);
    ASSERT_TRUE(api.ProvisionSecureNetwork(wlan0, u"first@nuvella.net", u"one", setup.content));
    ASSERT_TRUE(api.ProvisionSecureNetwork(wlan0, u"second@nuvella.net", u"two", setup.content));
    const auto profiles = setup.State().at(0).profiles;
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(EapXPathValue(profiles[0].eapUserData, kEapUsername), "second@nuvella.net");
    EXPECT_EQ(EapXPathValue(profiles[0].eapUserData, kEapPassword), "two");
    EXPECT_EQ(SavedCredentials(), StoredCredentials(u"second@nuvella.net", u"two"));
}

// Writes different forms of the template file and checks the exact profile text that reaches the
// service.
TEST(Provisioning, TemplatesAreReadAsJoinedLines)
{
    struct Case {
        std::string what;
        std::string file;
        // What the service is given.
        std::string profile;
    };
    const std::string shipped = ShippedProfileTemplate();
    std::string crlf = shipped;
    // Both characters of each break must disappear, so this file has to give the same profile as
    // the one with plain line feeds.
    ReplaceAll(crlf, "\n", "\r\n");
    std::string splitName = shipped;
    // Lines are joined with nothing between them: "<connection" and "Type>" become
    // "<connectionType>" again. A reader that put a space at the break would spoil the tag.
    ReplaceAll(splitName, "<connectionType>", "<connection\nType>");
    std::string nonAscii = shipped;
    // Adds an XML comment with a two-byte and a three-byte character. Its table row puts a
    // byte-order mark in front, which must not reach the service, while the characters must arrive
    // unchanged.
    ReplaceAll(nonAscii, "<name>Davidudi</name>\n  <SSIDConfig>",
               "<name>Davidudi</name>\n  <!-- Caf\xC3\xA9 \xE2\x82\xAC -->\n  <SSIDConfig>");
    // Pads the file to exactly kProfileTemplateLimit bytes, which shows that the limit itself is
    // still allowed. The subtraction is unsigned, so the shipped template must not be larger than
    // the limit.
    const std::string atLimit = shipped + std::string(kProfileTemplateLimit - shipped.size(), ' ');
    const Case cases[] = {
        {"line feeds", shipped, JoinedLines(shipped)},
        {"carriage returns and line feeds", crlf, JoinedLines(shipped)},
        {"a name split with nothing at the break joins up again", splitName, JoinedLines(shipped)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + nonAscii, JoinedLines(nonAscii)},
        {"as large as a template may be", atLimit, JoinedLines(atLimit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedProvisioning setup({Interface("wlan0")});
        // The template is replaced after the installation is set up, so this text is what the
        // provisioning call reads.
        WriteWholeFile(setup.Template(), c.file);
        const CWlanApi api;
        ASSERT_TRUE(api.ProvisionSecureNetwork(setup.Guids().at(0), u"bob@nuvella.net", u"pw", setup.content));
        EXPECT_EQ(setup.State().at(0).profiles.at(0).xml, c.profile);
    }
}

// The credentials are saved before the template is read, so a bad template makes the call fail
// with the credentials stored and no profile on the interface.
TEST(Provisioning, ATemplateThatCannotBeUsedFailsAfterTheCredentialsWereSaved)
{
    const std::string shipped = ShippedProfileTemplate();
    std::string splitTag = shipped;
    // Once the lines are joined this reads "<WLANProfilexmlns=", so the element is no longer named
    // WLANProfile. A template may break inside a tag only where no space is needed.
    ReplaceAll(splitTag, "<WLANProfile xmlns=", "<WLANProfile\nxmlns=");
    // Each callback gets the path of the template in its own installation and damages it there.
    // The oversized row adds kProfileTemplateLimit spaces to the shipped text, so it is over the
    // limit whatever the shipped size is.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
        {"missing", [](const fs::path& file) { fs::remove(file); }},
        {"empty", [](const fs::path& file) { WriteWholeFile(file, ""); }},
        {"only line breaks", [](const fs::path& file) { WriteWholeFile(file, "\r\n\n\r\n"); }},
        {"a folder",
         [](const fs::path& file) {
             // The file must be removed first, as a folder cannot be created where a regular file
             // stands.
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"a named pipe",
         [](const fs::path& file) {
             fs::remove(file);
             // A pipe without a writer blocks a plain open for reading, so this row also requires
             // that the call comes back at all. The assertion leaves only the callback; the test
             // goes on after it.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }},
        {"larger than a template may be",
         [&](const fs::path& file) { WriteWholeFile(file, shipped + std::string(kProfileTemplateLimit, ' ')); }},
        {"a tag split before an attribute", [&](const fs::path& file) { WriteWholeFile(file, splitTag); }},
        {"no profile", [](const fs::path& file) { WriteWholeFile(file, "<?xml version=\"1.0\"?><other/>"); }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        const SimulatedProvisioning setup({Interface("wlan0")});
        damage(setup.Template());
        const CWlanApi api;
        EXPECT_FALSE(api.ProvisionSecureNetwork(setup.Guids().at(0), u"bob@nuvella.net", u"pw", setup.content));
        EXPECT_EQ(SavedCredentials(), StoredCredentials(u"bob@nuvella.net", u"pw"));
        EXPECT_TRUE(setup.State().at(0).profiles.empty());
    }
}

// Breaks the steps around the template one at a time and checks how far provisioning got, by
// whether the credentials were saved and what is left on the interface.
TEST(Provisioning, FailuresOfTheOtherSteps)
{
    // The profile is handed over before the user data. A failure in between leaves a profile whose
    // user data is empty, and it is not taken back.
    enum class Left { kNothing, kProfileWithoutUserData };
    struct Case {
        std::string what;
        std::function<void(const SimulatedProvisioning&)> damage;
        std::u16string user;
        std::u16string password;
        bool credentialsSaved;
        Left left;
    };
    // U+0001 may not appear in XML 1.0 even when escaped, so no document can carry that password.
    // By then the credentials and the profile are already in place, which is why this row alone
    // leaves a profile behind.
    const std::vector<Case> cases = {
        {"the machine store cannot be written",
         [](const SimulatedProvisioning& setup) {
             // A regular file takes the folder's place, so nothing can be created beneath that
             // path. The folder must be gone before the file is written.
             fs::remove_all(setup.installation.Path() / "machine-store");
             setup.installation.Write("machine-store", "a file in the folder's place");
         },
         u"bob@nuvella.net", u"pw", false, Left::kNothing},
        {"an oakcell name that cannot be encoded", nullptr, u"a|b@OakCell.Example", u"pw", true, Left::kNothing},
        {"a password the document cannot carry", nullptr, u"bob@nuvella.net", u"p\u0001w", true,
         Left::kProfileWithoutUserData},
        {"no provider library",
         [](const SimulatedProvisioning& setup) { fs::remove(setup.installation.Path() / NVXWLAN_LIBRARY_NAME); },
         u"bob@nuvella.net", u"pw", true, Left::kNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedProvisioning setup({Interface("wlan0")});
        // The GUID is fetched before the damage is done, so the call gets a valid one and fails at
        // the step the row is about.
        const InterfaceGuid wlan0 = setup.Guids().at(0);
        // Rows without damage hold an empty function, and calling one would throw.
        if (c.damage)
            c.damage(setup);
        const CWlanApi api;
        EXPECT_FALSE(api.ProvisionSecureNetwork(wlan0, c.user, c.password, setup.content));
        if (c.credentialsSaved) {
            EXPECT_EQ(SavedCredentials(), StoredCredentials(c.user, c.password));
        } else {
            // A failed save must leave nothing behind, not even the user name.
            EXPECT_EQ(SavedCredentials(), std::nullopt);
        }
        const auto profiles = setup.State().at(0).profiles;
        if (c.left == Left::kNothing) {
            EXPECT_TRUE(profiles.empty());
        } else {
            // Checked before indexing. The profile is there, so the failure came after it was set.
            ASSERT_EQ(profiles.size(), 1u);
            EXPECT_EQ(profiles[0].eapUserData, "");
        }
    }
}

// An all-zero GUID belongs to no listed interface, so the call fails and the real interface stays
// without a profile. The second half damages the simulator's state, so that the service fails even
// for a GUID it gave out itself.
TEST(Provisioning, AnInterfaceTheServiceDoesNotKnowOrAServiceThatDoesNotAnswer)
{
    const SimulatedProvisioning setup({Interface("wlan0")});
    const CWlanApi api;
    EXPECT_FALSE(api.ProvisionSecureNetwork(InterfaceGuid{}, u"bob@nuvella.net", u"pw", setup.content));
    EXPECT_TRUE(setup.State().at(0).profiles.empty());

    // Taken while the state file is still intact; the next line overwrites it.
    const InterfaceGuid wlan0 = setup.Guids().at(0);
    WriteWholeFile(SimulatedWlanStateFile(setup.installation.Path()), "damaged");
    EXPECT_FALSE(api.ProvisionSecureNetwork(wlan0, u"bob@nuvella.net", u"pw", setup.content));
    EXPECT_EQ(SavedCredentials(), StoredCredentials(u"bob@nuvella.net", u"pw"));
}

// Interfaces are reported whatever their state, in the service's order, and added behind the
// records the caller already has.
TEST(EnumerateInterfaces, EveryInterfaceInTheServicesOrder)
{
    struct Case {
        std::string what;
        std::vector<SimulatedInterface> interfaces;
    };
    const Case cases[] = {
        {"one", {Interface("wlan0")}},
        {"two, whatever their state",
         {Interface("wlp3s0", wlan_interface_state_disconnected), Interface("wlan0", wlan_interface_state_not_ready)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedProvisioning setup(c.interfaces);
        const CWlanApi api;
        // Appended to what the list holds.
        std::vector<WlanInterfaceRecord> records(1);
        records[0].description = u"earlier";
        ASSERT_TRUE(api.EnumerateInterfaces(records));
        ASSERT_EQ(records.size(), c.interfaces.size() + 1);
        EXPECT_EQ(records[0].description, u"earlier");
        // The earlier record stays at index 0, so interface i is found at i + 1: of two interfaces
        // the second lands at index 2.
        for (size_t i = 0; i < c.interfaces.size(); ++i) {
            EXPECT_EQ(records[i + 1].description, FromUtf8(c.interfaces[i].description));
            EXPECT_EQ(records[i + 1].state, c.interfaces[i].state);
            EXPECT_NE(records[i + 1].guid, InterfaceGuid{});
        }
        // Callers tell adapters apart by GUID, so two interfaces must not share one.
        if (c.interfaces.size() == 2) {
            EXPECT_NE(records[1].guid, records[2].guid);
        }
    }
}

// A service that works but has no interface gives false just like one that fails, and in both
// cases the caller's list is left as it was.
TEST(EnumerateInterfaces, NothingListedIsFalse)
{
    // The second row breaks the simulator's state file, while the third swaps in a provider that
    // opens normally and fails only at listing.
    const std::vector<std::pair<std::string, std::function<void(const SimulatedProvisioning&)>>> cases = {
        {"no interface", nullptr},
        {"a service that does not answer",
         [](const SimulatedProvisioning& setup) {
             WriteWholeFile(SimulatedWlanStateFile(setup.installation.Path()), "damaged");
         }},
        {"a service that cannot list its interfaces",
         [](const SimulatedProvisioning& setup) { setup.UseProvider("enumeration-fails"); }},
        {"no provider library",
         [](const SimulatedProvisioning& setup) { fs::remove(setup.installation.Path() / NVXWLAN_LIBRARY_NAME); }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        const SimulatedProvisioning setup({});
        if (damage)
            damage(setup);
        const CWlanApi api;
        std::vector<WlanInterfaceRecord> records;
        EXPECT_FALSE(api.EnumerateInterfaces(records));
        EXPECT_TRUE(records.empty());
    }
}

TEST(RemoveSecureNetwork, DeletesTheProfileEverywhereAndThenTheCredentials)
{
    using Names = std::vector<std::vector<std::string>>;
    struct Case {
        std::string what;
        std::vector<SimulatedInterface> interfaces;
        std::function<void(const SimulatedProvisioning&)> damage;
        bool removed;
        // Left on each interface; none: the state is not looked at.
        std::optional<Names> left;
    };
    const std::vector<Case> cases = {
        {"no interface has the profile",
         {WithProfiles(Interface("wlan0"), {Profile("Other")}), Interface("wlan1")},
         nullptr,
         true,
         Names{{"Other"}, {}}},
        {"on both interfaces, beside another profile",
         {WithProfiles(Interface("wlan0"), {Profile("Other"), Profile("Davidudi")}),
          WithProfiles(Interface("wlan1", wlan_interface_state_disconnected), {Profile("Davidudi")})},
         nullptr,
         true,
         Names{{"Other"}, {}}},
        {"the first interface refuses, the second still loses it",
         {WithProfiles(Interface("wlan0"), {Profile("Davidudi", true)}),
          WithProfiles(Interface("wlan1"), {Profile("Davidudi")})},
         nullptr,
         false,
         Names{{"Davidudi"}, {}}},
        {"the last interface refuses",
         {WithProfiles(Interface("wlan0"), {Profile("Davidudi")}),
          WithProfiles(Interface("wlan1"), {Profile("Davidudi", true)})},
         nullptr,
         false,
         Names{{}, {"Davidudi"}}},
        {"no interface at all", {}, nullptr, true, Names{}},
        {"the interfaces cannot be listed",
         {},
         [](const SimulatedProvisioning& setup) { setup.UseProvider("enumeration-fails"); },
         true,
         std::nullopt},
        {"a service that does not answer",
         {WithProfiles(Interface("wlan0"), {Profile("Davidudi")})},
         [](const SimulatedProvisioning& setup) {
             WriteWholeFile(SimulatedWlanStateFile(setup.installation.Path()), "damaged");
         },
         false,
         std::nullopt},
        {"no provider library",
         {WithProfiles(Interface("wlan0"), {Profile("Davidudi")})},
         [](const SimulatedProvisioning& setup) { fs::remove(setup.installation.Path() / NVXWLAN_LIBRARY_NAME); },
         false,
         Names{{"Davidudi"}}},
        {"a provider without one entry point",
         {WithProfiles(Interface("wlan0"), {Profile("Davidudi")})},
         [](const SimulatedProvisioning& setup) { setup.UseProvider("without-WlanDeleteProfile"); },
         false,
         Names{{"Davidudi"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedProvisioning setup(c.interfaces);
        ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, u"bob@nuvella.net", u"pw"));
        if (c.damage)
            c.damage(setup);
        const CWlanApi api;
        EXPECT_EQ(api.RemoveSecureNetwork(), c.removed);
        if (c.left) {
            EXPECT_EQ(ProfileNames(setup.State()), *c.left);
        }
        // The credentials go only with the last profile.
        EXPECT_EQ(SavedCredentials().has_value(), !c.removed);
    }
}

// Covers both ends of the last step: with no credentials stored the removal succeeds, and with
// credentials that cannot be deleted it fails.
TEST(RemoveSecureNetwork, CredentialsThatCannotBeDeletedAreAFailure)
{
    const SimulatedProvisioning setup({WithProfiles(Interface("wlan0"), {Profile("Davidudi")})});
    const CWlanApi api;
    // No key stored: there is nothing to delete, and nothing fails.
    EXPECT_TRUE(api.RemoveSecureNetwork());

    // The removal above took the profile away, so it is put back to let the second removal run
    // through the same steps.
    WriteSimulatedWlanState(setup.installation.Path(), {WithProfiles(Interface("wlan0"), {Profile("Davidudi")})});
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, u"bob@nuvella.net", u"pw"));
    // A folder nobody may change, not even the administrator.
    const fs::path store = setup.installation.Path() / "machine-store";
    // Opened only after the credentials were saved, because saving needs a folder that can still
    // be changed. The flag requests below work on an open descriptor, which is also used to undo
    // the change.
    const int folder = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int flags = 0;
    // The present flags are read first, so setting the immutable bit keeps the others. The comma
    // expression adds the bit and then writes the flags back; the result is true only if both the
    // reading and the writing worked.
    const bool immutable = ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0);
    // Setting this flag takes a file system that supports it and a privileged user. Without them
    // the case cannot be produced, so the test is skipped, not failed.
    if (!immutable) {
        ::close(folder);
        // The skip returns from the test at once, which is why the descriptor is closed before it.
        GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    }
    // An EXPECT lets the test continue on failure, so the lines that lift the flag still run. An
    // ASSERT here could leave behind a folder whose entries cannot be deleted.
    EXPECT_FALSE(api.RemoveSecureNetwork());
    // Clears just the bit added above and keeps the folder's other flags.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(folder, FS_IOC_SETFLAGS, &flags);
    ::close(folder);
    // The failed removal must leave the credentials readable. They are looked up after the flag is
    // lifted.
    EXPECT_TRUE(SavedCredentials());
}
