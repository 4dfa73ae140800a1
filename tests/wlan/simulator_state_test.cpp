// The simulator provider's state file as scripts and tests write it.
#include "platform/wlan/simulator/simulator_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would never
// end. The result has 256 bytes, with NUL at index 0, line feed at 10 and "%" at 37, the bytes
// most likely to upset a line-based format.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// ASSERT_ macros return from this function only, so it has to be void, and a caller carries on
// after a mismatch. The size checks come first so that no index runs past a shorter vector.
void ExpectSame(const std::vector<SimulatedInterface>& actual, const std::vector<SimulatedInterface>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].description, expected[i].description);
        EXPECT_EQ(actual[i].state, expected[i].state);
        EXPECT_EQ(actual[i].ssid, expected[i].ssid);
        // Without an SSID the BSSID has no meaning in the file, so whatever the parser leaves
        // there is not compared.
        if (expected[i].ssid) {
            EXPECT_EQ(actual[i].bssid, expected[i].bssid);
        }
        ASSERT_EQ(actual[i].profiles.size(), expected[i].profiles.size());
        for (size_t k = 0; k < actual[i].profiles.size(); ++k) {
            EXPECT_EQ(actual[i].profiles[k].name, expected[i].profiles[k].name);
            EXPECT_EQ(actual[i].profiles[k].xml, expected[i].profiles[k].xml);
            EXPECT_EQ(actual[i].profiles[k].eapUserData, expected[i].profiles[k].eapUserData);
            EXPECT_EQ(actual[i].profiles[k].undeletable, expected[i].profiles[k].undeletable);
        }
    }
}

}  // namespace

TEST(SimulatorState, AFileAsAShellScriptWritesIt)
{
    const std::string text =
        "# written by a script\n"
        "[interface]\n"
        "name=wlan0\n"
        "description=Caf\xC3\xA9 adapter = 100%25\n"
        "state=connected\n"
        "ssid=Davidudi\n"
        "bssid=00:1a:2B:3c:4D:5e\n"
        "\n"
        "[profile]\n"
        "name=Davidudi\n"
        "xml=<WLANProfile>%0A<name>Davidudi</name>%0A</WLANProfile>\n"
        "[profile]\n"
        "name=Kept\n"
        "xml=<WLANProfile><name>Kept</name></WLANProfile>\n"
        "undeletable=1\n"
        "[interface]\n"
        "state=disconnected\n"
        "name=wlan1";
    std::vector<SimulatedInterface> interfaces;
    ASSERT_TRUE(ParseSimulatorState(text, interfaces));
    SimulatedInterface wlan0{"wlan0",    "Caf\xC3\xA9 adapter = 100%",         wlan_interface_state_connected,
                             "Davidudi", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {}};
    wlan0.profiles.push_back({"Davidudi", "<WLANProfile>\n<name>Davidudi</name>\n</WLANProfile>", ""});
    wlan0.profiles.push_back({"Kept", "<WLANProfile><name>Kept</name></WLANProfile>", "", true});
    const SimulatedInterface wlan1{"wlan1", "", wlan_interface_state_disconnected, std::nullopt, {}, {}};
    ExpectSame(interfaces, {wlan0, wlan1});
}

TEST(SimulatorState, EveryByteAndStateSurvivesWritingAndReading)
{
    std::vector<SimulatedInterface> written;
    for (uint32_t state = wlan_interface_state_not_ready; state <= wlan_interface_state_authenticating; ++state)
        written.push_back({"if" + std::to_string(state), "Adapter " + std::to_string(state), state, {}, {}, {}});
    written[1].ssid = AllBytes();
    written[1].bssid = {0xFF, 0x00, 0xAB, 0xCD, 0xEF, 0x01};
    written[2].ssid = "";
    written[3].profiles = {{"Davidudi", "<a>\r\n\t%41 \xE2\x82\xAC</a>", "<b>&amp;%</b>"}, {"Other", "<c/>", "", true}};
    const std::string text = FormatSimulatorState(written);
    // One item a line, whatever the values hold.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("bssid=FF:00:AB:CD:EF:01\n"), std::string::npos);
    std::vector<SimulatedInterface> read;
    ASSERT_TRUE(ParseSimulatorState(text, read));
    ExpectSame(read, written);
}

TEST(SimulatorState, AnEmptyFileHasNoInterfaces)
{
    // Starts with one element, so the vector can only end up empty if the parser replaces the old
    // content instead of adding to it.
    std::vector<SimulatedInterface> interfaces(1);
    ASSERT_TRUE(ParseSimulatorState("", interfaces));
    EXPECT_TRUE(interfaces.empty());
    ASSERT_TRUE(ParseSimulatorState("# nothing yet\n\n", interfaces));
    EXPECT_TRUE(interfaces.empty());
}

TEST(SimulatorState, DamagedFilesAreRefusedWhole)
{
    const std::string wlan0 = "[interface]\nname=wlan0\nstate=connected\n";
    const std::vector<std::string> damaged = {
        "name=wlan0\n",                                                        // before any section
        "[profile]\nname=p\nxml=<a/>\n",                                       // a profile of no interface
        "[interfaces]\nname=wlan0\nstate=connected\n",                         // unknown section
        " [interface]\nname=wlan0\nstate=connected\n",                         // not a section line
        wlan0 + "colour=blue\n",                                               // unknown key
        wlan0 + "name=wlan1\n",                                                // a key twice
        wlan0 + "no equals sign\n",                                            // no key
        wlan0 + "description=100%\n",                                          // raw "%"
        wlan0 + "description=%4\n",                                            // short escape
        wlan0 + "description=%G1\n",                                           // no hex digit
        wlan0 + "description=tab\there\n",                                     // raw control byte
        "[interface]\r\nname=wlan0\r\nstate=connected\r\n",                    // CR line ends
        "[interface]\nname=wlan0\n",                                           // no state
        "[interface]\nstate=connected\n",                                      // no name
        "[interface]\nname=\nstate=connected\n",                               // empty name
        "[interface]\nname=wlan0\nstate=online\n",                             // unknown state
        "[interface]\nname=wlan0\nstate=1\n",                                  // states are words
        wlan0 + "ssid=Davidudi\n",                                             // SSID without BSSID
        wlan0 + "bssid=00:1A:2B:3C:4D:5E\n",                                   // BSSID without SSID
        wlan0 + "ssid=a\nbssid=00:1A:2B:3C:4D\n",                              // short BSSID
        wlan0 + "ssid=a\nbssid=00-1A-2B-3C-4D-5E\n",                           // other separators
        wlan0 + "ssid=a\nbssid=00:1A:2B:3C:4D:5G\n",                           // no hex digit
        wlan0 + wlan0,                                                         // the same interface twice
        wlan0 + "[profile]\nname=p\n",                                         // profile without document
        wlan0 + "[profile]\nxml=<a/>\n",                                       // profile without name
        wlan0 + "[profile]\nname=p\nxml=<a/>\n[profile]\nname=p\nxml=<b/>\n",  // same profile twice
        wlan0 + "[profile]\nname=p\nxml=<a/>\nstate=connected\n",              // interface key in a profile
        wlan0 + "[profile]\nname=p\nxml=<a/>\nundeletable=yes\n",              // neither 0 nor 1
        wlan0 + "undeletable=1\n",                                             // profile key in an interface
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        std::vector<SimulatedInterface> interfaces(1);
        interfaces[0].name = "untouched";
        EXPECT_FALSE(ParseSimulatorState(text, interfaces));
        ASSERT_EQ(interfaces.size(), 1u);
        EXPECT_EQ(interfaces[0].name, "untouched");
    }
}

// Profile names have to be unique within one interface, not across the file; the table above
// refuses a repeat under the same interface.
TEST(SimulatorState, TheSameProfileNameOnTwoInterfacesIsFine)
{
    const std::string text =
        "[interface]\nname=wlan0\nstate=connected\n[profile]\nname=p\nxml=<a/>\n"
        "[interface]\nname=wlan1\nstate=connected\n[profile]\nname=p\nxml=<b/>\n";
    std::vector<SimulatedInterface> interfaces;
    ASSERT_TRUE(ParseSimulatorState(text, interfaces));
    ASSERT_EQ(interfaces.size(), 2u);
    // at() throws if the profile is missing, which fails the test instead of reading past the end.
    // The value "<b/>" shows that a profile belongs to the interface section before it.
    EXPECT_EQ(interfaces[1].profiles.at(0).xml, "<b/>");
}
