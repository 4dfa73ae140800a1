#include "platform/wlan/networkmanager/secure_profile.h"

#include <algorithm>

#include "base/text.h"
#include "platform/wlan/provider_xml.h"

namespace {

constexpr std::size_t kMaxProfileBytes = 64 * 1024;
// The 802.11 limit, counted in bytes and not in characters.
constexpr std::size_t kMaxSsidBytes = 32;

constexpr char kProfileNs[] = "http://www.microsoft.com/networking/WLAN/profile/v1";
constexpr char kOneXNs[] = "http://www.microsoft.com/networking/OneX/v1";
constexpr char kEapHostConfigNs[] = "http://www.microsoft.com/provisioning/EapHostConfig";
constexpr char kEapCommonNs[] = "http://www.microsoft.com/provisioning/EapCommon";
constexpr char kBaseEapNs[] = "http://www.microsoft.com/provisioning/BaseEapConnectionPropertiesV1";
constexpr char kPeapNs[] = "http://www.microsoft.com/provisioning/MsPeapConnectionPropertiesV1";
// Only PerformServerValidation is looked up in this namespace; the PeapExtensions element around
// it belongs to the V1 one.
constexpr char kPeapV2Ns[] = "http://www.microsoft.com/provisioning/MsPeapConnectionPropertiesV2";

// Method numbers are compared as trimmed text, not as values, so "025" would not pass for "25".
constexpr char kEapTypePeap[] = "25";
constexpr char kEapTypeMsChapV2[] = "26";

// Follows a path of (namespace, name) steps from the element down.
const xmlNode* Descend(const xmlNode* node, std::initializer_list<std::pair<const char*, const char*>> path)
{
    // After a missing step the node is null and the remaining steps start from null, so this
    // relies on FindChildElement accepting a null parent.
    for (const auto& [ns, name] : path)
        node = FindChildElement(node, ns, name);
    return node;
}

// Missing text and blank text both come back empty, so callers cannot tell them apart.
std::string Trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For "  ab " the first kept index is 2 and the last is 3, giving a length of 3 - 2 + 1 = 2.
    return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
}

// A missing element matches nothing, and the comparison is case-sensitive.
bool TextIs(const xmlNode* element, std::string_view expected)
{
    return element && Trimmed(ElementText(element)) == expected;
}

// xs:boolean; none for anything else.
std::optional<bool> BooleanText(const xmlNode* element)
{
    const std::string text = Trimmed(ElementText(element));
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

// The hex form wins when present. If it is malformed the SSID is refused, with no fallback to the
// name, which could denote another network.
std::optional<std::string> SsidBytes(const xmlNode* ssid)
{
    if (const xmlNode* hex = FindChildElement(ssid, kProfileNs, "hex")) {
        const std::string digits = Trimmed(ElementText(hex));
        // Two digits make one byte, so at most 64 digits are accepted. The even count also keeps
        // digits[i + 1] inside the string below.
        if (digits.empty() || digits.size() % 2 || digits.size() / 2 > kMaxSsidBytes)
            return std::nullopt;
        std::string bytes;
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = HexDigitValue(digits[i]);
            const int low = HexDigitValue(digits[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // "4E" gives 4 * 16 + 14 = 78, the letter N.
            bytes += static_cast<char>(high * 16 + low);
        }
        return bytes;
    }
    std::string name = Trimmed(ElementText(FindChildElement(ssid, kProfileNs, "name")));
    // The size is that of the UTF-8 text: 20 letters of two bytes each make 40 and are refused.
    if (name.empty() || name.size() > kMaxSsidBytes)
        return std::nullopt;
    return name;
}

bool IsHostName(std::string_view name)
{
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.back() == '.' || name.front() == '-')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '-' || c == '.';
                       }) &&
           name.find("..") == std::string_view::npos;
}

// "*.example.com" or ".*\.example\.com" as the domain they stand for.
std::optional<std::string> PatternDomain(std::string_view name)
{
    if (name.starts_with("*.")) {
        // Only the leading wildcard is removed; a second one, as in "*.*.example.com", fails the
        // host name check.
        name.remove_prefix(2);
        return IsHostName(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    if (!name.starts_with(".*\\."))
        return std::nullopt;
    name.remove_prefix(4);
    std::string domain;
    // Undoes the escaping: in "example\.com" the backslash is skipped and the dot after it is
    // kept, giving "example.com". Other regex characters are copied as they are and then refused
    // by IsHostName.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.')
            return std::nullopt;  // an unescaped dot matches any character
        if (name[i] == '\\') {
            if (i + 1 >= name.size() || name[i + 1] != '.')
                return std::nullopt;
            ++i;
        }
        domain += name[i];
    }
    return IsHostName(domain) ? std::optional<std::string>(domain) : std::nullopt;
}

// ServerNames: host names and patterns separated by ";". When any is a
// pattern, every name is matched as a domain, since NetworkManager checks
// exact names and domains as two constraints that must both hold.
bool ReadServerNames(const xmlNode* serverNames, SecureNetworkProfile& profile)
{
    std::vector<std::string> exact;
    std::vector<std::string> domains;
    // Blank entries, such as the one after a trailing ";", are skipped, but a single entry that is
    // neither a host name nor a known pattern refuses the whole list.
    for (const std::u16string& wide : SplitAtChar(FromUtf8(Trimmed(ElementText(serverNames))), u';')) {
        const std::string name = Trimmed(ToUtf8(wide));
        if (name.empty())
            continue;
        if (IsHostName(name))
            exact.push_back(name);
        else if (const auto domain = PatternDomain(name))
            domains.push_back(*domain);
        else
            return false;
    }
    // "radius.example.com;*.example.org" yields both "radius.example.com" and "example.org" as
    // suffixes, so the first then also admits hosts below it.
    profile.serverNamesAreSuffixes = !domains.empty();
    profile.serverNames = std::move(exact);
    profile.serverNames.insert(profile.serverNames.end(), domains.begin(), domains.end());
    // A missing or blank ServerNames element ends here as a refusal, because there would be no
    // name to check the server against.
    return !profile.serverNames.empty();
}

bool IsEapMethod(const xmlNode* eap, const char* type)
{
    return TextIs(FindChildElement(eap, kBaseEapNs, "Type"), type);
}

// PEAP with MSCHAPv2 inside, validating the server by name.
bool ReadPeapConfig(const xmlNode* eapHostConfig, SecureNetworkProfile& profile)
{
    if (!TextIs(Descend(eapHostConfig, {{kEapHostConfigNs, "EapMethod"}, {kEapCommonNs, "Type"}}), kEapTypePeap))
        return false;
    const xmlNode* peap = Descend(eapHostConfig, {{kEapHostConfigNs, "Config"}, {kBaseEapNs, "Eap"}});
    if (!IsEapMethod(peap, kEapTypePeap))
        return false;
    const xmlNode* peapType = FindChildElement(peap, kPeapNs, "EapType");
    if (!IsEapMethod(FindChildElement(peapType, kBaseEapNs, "Eap"), kEapTypeMsChapV2))
        return false;
    const xmlNode* validation = FindChildElement(peapType, kPeapNs, "ServerValidation");
    const xmlNode* perform = Descend(peapType, {{kPeapNs, "PeapExtensions"}, {kPeapV2Ns, "PerformServerValidation"}});
    if (perform && BooleanText(perform) != true)
        return false;
    return validation && ReadServerNames(FindChildElement(validation, kPeapNs, "ServerNames"), profile);
}

bool ReadSecurity(const xmlNode* security, SecureNetworkProfile& profile)
{
    const xmlNode* auth = FindChildElement(security, kProfileNs, "authEncryption");
    // All three must be present: a missing useOneX gives no value and is refused just like false.
    if (!TextIs(FindChildElement(auth, kProfileNs, "authentication"), "WPA2") ||
        !TextIs(FindChildElement(auth, kProfileNs, "encryption"), "AES") ||
        BooleanText(FindChildElement(auth, kProfileNs, "useOneX")) != true)
        return false;
    const xmlNode* oneX = FindChildElement(security, kOneXNs, "OneX");
    const xmlNode* authMode = FindChildElement(oneX, kOneXNs, "authMode");
    // A missing authMode is accepted. Machine-only modes are refused, since the connection is
    // built with one user's credentials.
    if (authMode && !TextIs(authMode, "user") && !TextIs(authMode, "machineOrUser"))
        return false;
    return ReadPeapConfig(Descend(oneX, {{kOneXNs, "EAPConfig"}, {kEapHostConfigNs, "EapHostConfig"}}), profile);
}

}  // namespace

std::optional<SecureNetworkProfile> ParseSecureNetworkProfile(std::string_view document)
{
    const ProviderXmlDocument parsed = ParseProviderXml(document, kMaxProfileBytes);
    // The nodes belong to the parsed document, which has to outlive every lookup below; the
    // profile keeps copies of the text and can be returned after it is gone.
    const xmlNode* root = parsed ? xmlDocGetRootElement(parsed.get()) : nullptr;
    if (!IsElement(root, kProfileNs, "WLANProfile"))
        return std::nullopt;
    SecureNetworkProfile profile;
    profile.name = Trimmed(ElementText(FindChildElement(root, kProfileNs, "name")));
    if (profile.name.empty())
        return std::nullopt;
    const xmlNode* ssidConfig = FindChildElement(root, kProfileNs, "SSIDConfig");
    const auto ssid = SsidBytes(FindChildElement(ssidConfig, kProfileNs, "SSID"));
    if (!ssid)
        return std::nullopt;
    profile.ssid = *ssid;
    // Absent, the network counts as visible; present but unreadable, the document is refused
    // instead of guessing.
    if (const xmlNode* nonBroadcast = FindChildElement(ssidConfig, kProfileNs, "nonBroadcast")) {
        const auto hidden = BooleanText(nonBroadcast);
        if (!hidden)
            return std::nullopt;
        profile.hidden = *hidden;
    }
    if (const xmlNode* type = FindChildElement(root, kProfileNs, "connectionType"); type && !TextIs(type, "ESS"))
        return std::nullopt;
    // Without this element the struct's default, connecting automatically, stands.
    if (const xmlNode* mode = FindChildElement(root, kProfileNs, "connectionMode")) {
        if (!TextIs(mode, "auto") && !TextIs(mode, "manual"))
            return std::nullopt;
        profile.autoConnect = TextIs(mode, "auto");
    }
    if (!ReadSecurity(Descend(root, {{kProfileNs, "MSM"}, {kProfileNs, "security"}}), profile))
        return std::nullopt;
    return profile;
}
