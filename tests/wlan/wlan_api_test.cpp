// The WLAN binding over real provider libraries in a test installation
// folder: the simulator provider, and small providers that lack one entry
// point each.
#include "wlan/wlan_api.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "support/simulated_wlan.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

// Expected back as "00:1A:2B:3C:4D:5E" wherever a test does not set a BSSID of its own.
const std::array<std::uint8_t, 6> kBssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

SimulatedInterface Interface(std::string name, std::uint32_t state, std::optional<std::string> ssid = std::nullopt)
{
    // The name is used twice, and a braced list is evaluated from left to right, so moving it into
    // the first member would leave nothing for the description.
    return {name, "Adapter " + name, state, std::move(ssid), kBssid, {}};
}

SimulatedInterface Connected(std::string name, std::string ssid)
{
    return Interface(std::move(name), wlan_interface_state_connected, std::move(ssid));
}

// An installation folder that the program path points into.
class WlanApiTest : public ::testing::Test {
protected:
    // Nothing is created at this path. Only its folder matters, because the binding looks for the
    // provider library beside the program.
    void SetUp() override { SetExePathForTesting(FromUtf8((folder.Path() / "nuvella-connect").string())); }
    // The path is global to the process, so it is cleared before the folder it points into is
    // deleted with the fixture.
    void TearDown() override { SetExePathForTesting({}); }

    // Table tests call this once a row on the same folder, so each call has to replace the state
    // left by the row before.
    void InstallSimulator(const std::vector<SimulatedInterface>& interfaces) const
    {
        InstallSimulatedWlan(NVX_WLAN_SIMULATOR, folder.Path(), interfaces);
    }
    fs::path Provider() const { return folder.Path() / NVXWLAN_LIBRARY_NAME; }

    TempFolder folder;
};

// What a query reports: the SSID and BSSID, or nothing. A failed query must
// leave the output as it was.
std::optional<WlanConnectionInfo> Query(const CWlanApi& api)
{
    // Both fields start with the marker, so a failed query that filled in just one of them is
    // noticed.
    const std::u16string untouched = u"untouched";
    WlanConnectionInfo info{untouched, untouched};
    if (!api.QueryCurrentConnection(info)) {
        // EXPECT_ and not ASSERT_, which cannot be used in a function that returns a value.
        EXPECT_EQ(info.ssid, untouched);
        EXPECT_EQ(info.apMac, untouched);
        return std::nullopt;
    }
    return info;
}

}  // namespace

TEST_F(WlanApiTest, NoProviderOrAnIncompleteOneReadsAsNoService)
{
    // The test provider whole answers with a connection; each row takes one
    // piece away.
    struct Case {
        std::string what;
        std::optional<fs::path> provider;
        std::optional<std::string> fileContent;
        bool available;
    };
    const fs::path incomplete = NVX_INCOMPLETE_PROVIDERS;
    std::vector<Case> cases = {
        {"whole", incomplete / "without-none" / NVXWLAN_LIBRARY_NAME, std::nullopt, true},
        {"no library", std::nullopt, std::nullopt, false},
        {"not a library", std::nullopt, "not an ELF file", false},
        {"empty file", std::nullopt, "", false},
    };
    for (const char* entry :
         {"WlanOpenHandle", "WlanCloseHandle", "WlanEnumInterfaces", "WlanQueryInterface", "WlanSetProfile",
          "WlanGetProfile", "WlanDeleteProfile", "WlanSetProfileEapXmlUserData", "WlanFreeMemory"})
        cases.push_back({std::string("without ") + entry,
                         incomplete / (std::string("without-") + entry) / NVXWLAN_LIBRARY_NAME, std::nullopt, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder each time: no row sees a library another row loaded.
        TempFolder installation;
        SetExePathForTesting(FromUtf8((installation.Path() / "nuvella-connect").string()));
        if (c.provider)
            fs::copy_file(*c.provider, installation.Path() / NVXWLAN_LIBRARY_NAME);
        if (c.fileContent)
            installation.Write(NVXWLAN_LIBRARY_NAME, *c.fileContent);
        const CWlanApi api;
        EXPECT_EQ(api.IsAvailable(), c.available);
        const auto connection = Query(api);
        EXPECT_EQ(connection.has_value(), c.available);
        if (connection) {
            EXPECT_EQ(connection->ssid, u"Davidudi");
        }
    }
}

TEST_F(WlanApiTest, TheFirstConnectedInterfaceWithAUsableSsidWins)
{
    struct Case {
        std::string what;
        std::vector<SimulatedInterface> interfaces;
        std::optional<std::u16string> ssid;
    };
    const Case cases[] = {
        {"one connected", {Connected("wlan0", "Davidudi")}, u"Davidudi"},
        {"two connected: the first listed", {Connected("wlan0", "First"), Connected("wlan1", "Second")}, u"First"},
        {"listed order, not name order", {Connected("wlan9", "Nine"), Connected("wlan1", "One")}, u"Nine"},
        {"disconnected with an old association passed over",
         {Interface("wlan0", wlan_interface_state_disconnected, "Old"), Connected("wlan1", "Davidudi")},
         u"Davidudi"},
        {"no association passed over",
         {Interface("wlan0", wlan_interface_state_disconnected), Connected("wlan1", "Davidudi")},
         u"Davidudi"},
        {"states on the way are no connection",
         {Interface("wlan0", wlan_interface_state_associating, "A"),
          Interface("wlan1", wlan_interface_state_authenticating, "B"),
          Interface("wlan2", wlan_interface_state_disconnecting, "C"),
          Interface("wlan3", wlan_interface_state_ad_hoc_network_formed, "D"),
          Interface("wlan4", wlan_interface_state_not_ready, "E")},
         std::nullopt},
        {"SSID of 0 bytes passed over", {Connected("wlan0", ""), Connected("wlan1", "Next")}, u"Next"},
        {"SSID of 33 bytes passed over",
         {Connected("wlan0", std::string(33, 'x')), Connected("wlan1", "Next")},
         u"Next"},
        {"SSID of 1 byte", {Connected("wlan0", "D")}, u"D"},
        {"SSID of 32 bytes", {Connected("wlan0", std::string(32, 'y'))}, std::u16string(32, u'y')},
        {"only unusable SSIDs", {Connected("wlan0", ""), Connected("wlan1", std::string(33, 'x'))}, std::nullopt},
        {"no interface", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallSimulator(c.interfaces);
        const CWlanApi api;
        EXPECT_TRUE(api.IsAvailable());
        const auto connection = Query(api);
        ASSERT_EQ(connection.has_value(), c.ssid.has_value());
        if (connection) {
            EXPECT_EQ(connection->ssid, *c.ssid);
            EXPECT_EQ(connection->apMac, u"00:1A:2B:3C:4D:5E");
        }
    }
}

// Each byte becomes one UTF-16 unit, so 0x80 gives U+20AC and a lone 0xE9, which is not valid
// UTF-8, still gives a letter. The five bytes that Windows-1252 leaves undefined keep their own
// value, 0x81 becoming U+0081.
TEST_F(WlanApiTest, SsidBytesAreWindows1252)
{
    // The last row passes the length 3 explicitly, because a string built from the bare literal
    // would stop at the NUL after "a".
    const std::pair<std::string, std::u16string> cases[] = {
        {"Davidudi", u"Davidudi"},
        {"\x80", u"\u20AC"},
        {"Caf\xE9", u"Caf\u00E9"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined in Windows-1252
        {"\x9F\xFF", u"\u0178\u00FF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& [bytes, text] : cases) {
        InstallSimulator({Connected("wlan0", bytes)});
        const CWlanApi api;
        const auto connection = Query(api);
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->ssid, text);
    }
}

TEST_F(WlanApiTest, BssidIsSixUpperCaseHexPairs)
{
    // 0x01 has to keep its leading zero, and an address of six zero bytes is still reported, not
    // taken as missing.
    const std::pair<std::array<std::uint8_t, 6>, std::u16string> cases[] = {
        {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, u"00:1A:2B:3C:4D:5E"},
        {{0xAB, 0xCD, 0xEF, 0x01, 0xFF, 0x00}, u"AB:CD:EF:01:FF:00"},
        {{0, 0, 0, 0, 0, 0}, u"00:00:00:00:00:00"},
    };
    for (const auto& [bssid, text] : cases) {
        SimulatedInterface wlan0 = Connected("wlan0", "Davidudi");
        wlan0.bssid = bssid;
        InstallSimulator({wlan0});
        const CWlanApi api;
        const auto connection = Query(api);
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->apMac, text);
    }
}

TEST_F(WlanApiTest, AServiceThatDoesNotAnswerReadsAsNoService)
{
    InstallSimulator({Connected("wlan0", "Davidudi")});
    const fs::path state = SimulatedWlanStateFile(folder.Path());
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"no state file", [&] { fs::remove(state); }},
        {"damaged state file", [&] { WriteWholeFile(state, "[interface]\nname=wlan0\nstate=online\n"); }},
        {"binary garbage",
         [&] {
             WriteWholeFile(state,
                            "\x7F"
                            "ELF\0\x01\xFF[interface]\n"sv);
         }},
        {"a folder in its place", [&] { fs::create_directory(state); }},
        {"a named pipe in its place", [&] { ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0); }},
        {"a link in its place",
         [&] {
             const auto elsewhere = folder.Write("elsewhere", FormatSimulatorState({Connected("wlan0", "X")}));
             fs::create_symlink(elsewhere, state);
         }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(state);
        damage();
        const CWlanApi api;
        EXPECT_FALSE(api.IsAvailable());
        EXPECT_FALSE(Query(api));
    }
}

// The same binding serves both queries, so an answer kept from construction or from the first
// query would fail the second.
TEST_F(WlanApiTest, EveryQueryAsksTheServiceAfresh)
{
    InstallSimulator({Interface("wlan0", wlan_interface_state_disconnected)});
    const CWlanApi api;
    EXPECT_FALSE(Query(api));
    WriteSimulatedWlanState(folder.Path(), {Connected("wlan0", "Davidudi")});
    const auto connection = Query(api);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->ssid, u"Davidudi");
}

TEST_F(WlanApiTest, TheProviderIsUnloadedWithTheBinding)
{
    InstallSimulator({Connected("wlan0", "Davidudi")});
    {
        const CWlanApi api;
        ASSERT_TRUE(api.IsAvailable());
        // RTLD_NOLOAD yields a handle only if the library is already loaded. That handle adds a
        // reference, which has to be closed again or the library would stay loaded and the last
        // check would fail.
        void* loaded = ::dlopen(Provider().c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(loaded, nullptr);
        ::dlclose(loaded);
    }
    // The block above has ended, so the binding is destroyed, and a null result shows that it
    // released its reference.
    EXPECT_EQ(::dlopen(Provider().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}
