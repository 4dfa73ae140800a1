#include "platform/wlan/simulator/simulator_state.h"

#include <set>

#include "base/text.h"

namespace {

// Indexed by WLAN_INTERFACE_STATE.
constexpr std::array<std::string_view, 8> kStateNames = {"not_ready",     "connected",     "ad_hoc_network_formed",
                                                         "disconnecting", "disconnected",  "associating",
                                                         "discovering",   "authenticating"};

constexpr char kHex[] = "0123456789ABCDEF";

// Looser than Escape: bytes from 0x80 up are accepted as they are, so a file written by hand may
// hold plain UTF-8.
bool IsRawByte(unsigned char c)
{
    return c >= 0x20 && c != 0x7F;
}

// Works on single bytes, so text that is not valid UTF-8 survives too: a line feed becomes %0A, a
// percent sign %25 and the byte 0xC3 %C3.
std::string Escape(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '%') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

bool Unescape(std::string_view value, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            if (!IsRawByte(static_cast<unsigned char>(value[i])))
                return false;
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value: in "%41" index 2 is below the size 3 and the
        // result is 4 * 16 + 1 = 65, while a cut-off "%4" is refused.
        const int high = i + 2 < value.size() ? HexDigitValue(value[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(value[i + 2]) : -1;
        if (low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string FormatBssid(const std::array<std::uint8_t, 6>& bssid)
{
    std::string text;
    for (const std::uint8_t b : bssid) {
        if (!text.empty())
            text += ':';
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

bool ParseBssid(std::string_view text, std::array<std::uint8_t, 6>& bssid)
{
    // Six pairs and five colons. Pair i starts at 3 * i, so the last one takes places 15 and 16
    // and has no colon after it.
    if (text.size() != 17)
        return false;
    for (std::size_t i = 0; i < bssid.size(); ++i) {
        const int high = HexDigitValue(text[3 * i]);
        const int low = HexDigitValue(text[3 * i + 1]);
        if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != ':'))
            return false;
        bssid[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// The place in kStateNames is the state's number, so "connected" gives 1.
bool ParseState(std::string_view text, std::uint32_t& state)
{
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if (kStateNames[i] == text) {
            state = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}

enum class Section { kNone, kInterface, kProfile };

// The keys a section must have; a connection has both its keys or neither.
bool IsComplete(Section section, const std::set<std::string>& keys)
{
    switch (section) {
    case Section::kNone: return true;
    case Section::kInterface:
        // Each count is 0 or 1, so equal counts mean both keys or neither.
        return keys.count("name") && keys.count("state") && keys.count("ssid") == keys.count("bssid");
    case Section::kProfile: return keys.count("name") && keys.count("xml");
    }
    return false;
}

// False for an unknown key or a value that does not parse. An empty ssid still sets the optional
// and so counts as a connection.
bool SetInterfaceValue(SimulatedInterface& item, std::string_view key, std::string&& value)
{
    if (key == "name")
        item.name = std::move(value);
    else if (key == "description")
        item.description = std::move(value);
    else if (key == "state")
        return ParseState(value, item.state);
    else if (key == "ssid")
        item.ssid = std::move(value);
    else if (key == "bssid")
        return ParseBssid(value, item.bssid);
    else
        return false;
    return true;
}

bool SetProfileValue(SimulatedProfile& profile, std::string_view key, std::string&& value)
{
    // An undeletable value other than 0 or 1 ends in the same refusal as an unknown key.
    if (key == "name")
        profile.name = std::move(value);
    else if (key == "xml")
        profile.xml = std::move(value);
    else if (key == "eap")
        profile.eapUserData = std::move(value);
    else if (key == "undeletable" && (value == "0" || value == "1"))
        profile.undeletable = value == "1";
    else
        return false;
    return true;
}

// Interface names are unique (the GUID comes from the name), and so are the
// profile names of one interface; no name is empty.
bool NamesAreUnique(const std::vector<SimulatedInterface>& interfaces)
{
    // Names are compared after unescaping, so wlan0 and wlan%30 collide. The profile set starts
    // anew for each interface, so two interfaces may share a profile name.
    std::set<std::string> interfaceNames;
    for (const auto& item : interfaces) {
        if (item.name.empty() || !interfaceNames.insert(item.name).second)
            return false;
        std::set<std::string> profileNames;
        for (const auto& profile : item.profiles)
            if (profile.name.empty() || !profileNames.insert(profile.name).second)
                return false;
    }
    return true;
}

}  // namespace

bool ParseSimulatorState(std::string_view text, std::vector<SimulatedInterface>& interfaces)
{
    std::vector<SimulatedInterface> parsed;
    Section section = Section::kNone;
    std::set<std::string> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line == "[interface]" || line == "[profile]") {
            if (!IsComplete(section, keys))
                return false;
            keys.clear();
            if (line == "[interface]") {
                parsed.emplace_back();
                section = Section::kInterface;
            } else {
                if (parsed.empty())
                    return false;
                parsed.back().profiles.emplace_back();
                section = Section::kProfile;
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string value;
        if (section == Section::kNone || equals == std::string_view::npos || !Unescape(line.substr(equals + 1), value))
            return false;
        const std::string_view key = line.substr(0, equals);
        if (!keys.emplace(key).second)
            return false;
        const bool known = section == Section::kInterface
                               ? SetInterfaceValue(parsed.back(), key, std::move(value))
                               : SetProfileValue(parsed.back().profiles.back(), key, std::move(value));
        if (!known)
            return false;
    }
    if (!IsComplete(section, keys) || !NamesAreUnique(parsed))
        return false;
    interfaces = std::move(parsed);
    return true;
}

std::string FormatSimulatorState(const std::vector<SimulatedInterface>& interfaces)
{
    std::string text;
    for (const auto& item : interfaces) {
        if (!text.empty())
            text += '\n';
        // The at() call throws for a state number without a name, before any text reaches the
        // caller.
        text += "[interface]\nname=" + Escape(item.name) + "\ndescription=" + Escape(item.description) +
                "\nstate=" + std::string(kStateNames.at(item.state)) + "\n";
        // The BSSID goes out only with an SSID, as the parser refuses one without the other.
        if (item.ssid)
            text += "ssid=" + Escape(*item.ssid) + "\nbssid=" + FormatBssid(item.bssid) + "\n";
        for (const auto& profile : item.profiles) {
            text += "\n[profile]\nname=" + Escape(profile.name) + "\nxml=" + Escape(profile.xml) + "\n";
            if (!profile.eapUserData.empty())
                text += "eap=" + Escape(profile.eapUserData) + "\n";
            if (profile.undeletable)
                text += "undeletable=1\n";
        }
    }
    return text;
}
