/*
 * Turns a parsed network profile and one user's credentials into the settings dictionary
 * NetworkManager takes for a WPA2-Enterprise PEAP connection, and reads such a connection back as
 * a profile document. Building fills one in-memory connection setting by setting, then verifies it
 * as a whole before serializing, so a caller gets either a complete dictionary or null with an
 * error number. A mark stored in the connection's user data while building is what the ownership
 * test later looks for. Nothing here talks to NetworkManager or keeps state between calls.
 */
#include "platform/wlan/networkmanager/secure_connection.h"

#include <cstdio>
#include <string_view>

#include "base/settings.h"
#include "base/text.h"
#include "platform/wlan/nvxwlan.h"

namespace {

constexpr char kSystemCaFile[] = "/etc/ssl/certs/ca-certificates.crt";
// Marks the connections this program made, so that a user's own network of
// the same name is never replaced, deleted or read as ours.
constexpr char kOwnerMarkKey[] = "example.nuvella.connect.owner";
constexpr char kOwnerMarkValue[] = "1";
// Above NetworkManager's default of 0: ours is preferred when in range.
constexpr int kAutoConnectPriority = 10;

// Builds the semicolon-separated list the 802.1X domain match properties take: "a.example" and
// "b.example" give "a.example;b.example". An empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

// Null always comes with an error number, and a dictionary always with success, so callers may
// test either.
GVariantPointer Verified(NMConnection* connection, uint32_t& error)
{
    if (!nm_connection_verify(connection, nullptr)) {
        error = NVXWLAN_ERROR_BAD_PROFILE;
        return nullptr;
    }
    error = NVXWLAN_ERROR_SUCCESS;
    // Serializing everything includes the password, so the result is as secret as the credentials.
    // Sinking the floating reference makes the returned pointer its owner.
    return GVariantPointer(g_variant_ref_sink(nm_connection_to_dbus(connection, NM_CONNECTION_SERIALIZE_ALL)));
}

// The returned pointer is borrowed: the connection owns the setting, which stays valid only while
// the connection lives.
NMSetting* AddSetting(NMConnection* connection, NMSetting* setting)
{
    nm_connection_add_setting(connection, setting);  // takes the reference
    return setting;
}

}  // namespace

std::string SecureNetworkCaFile(const std::filesystem::path& installation)
{
    // A setting that is present but empty counts as unset and falls back to the system bundle.
    const auto configured = ReadSettingIn(installation.string(), "wlanCaCertificate");
    return configured && !configured->empty() ? *configured : kSystemCaFile;
}

bool IsOwnConnection(NMConnection* connection)
{
    // A connection without user data yields null here, which the cast macro lets through, and so
    // counts as not ours.
    auto* user = NM_SETTING_USER(nm_connection_get_setting(connection, NM_TYPE_SETTING_USER));
    const char* mark = user ? nm_setting_user_get_data(user, kOwnerMarkKey) : nullptr;
    return mark && std::string_view(mark) == kOwnerMarkValue;
}

GVariantPointer BuildSecureConnection(const SecureNetworkProfile& profile, const std::string& interfaceName,
                                      const std::string& uuid, const std::string& caFile,
                                      const EapUserCredentials& credentials, const std::string& account,
                                      uint32_t& error)
{
    const GObjectPointer<NMConnection> connection(nm_simple_connection_new());
    NMSetting* settings = AddSetting(connection.get(), nm_setting_connection_new());
    // The arguments are variadic and unchecked by the compiler: strings must be passed as C
    // strings and the list must end in a null pointer.
    g_object_set(settings, NM_SETTING_CONNECTION_ID, profile.name.c_str(), NM_SETTING_CONNECTION_UUID, uuid.c_str(),
                 NM_SETTING_CONNECTION_TYPE, NM_SETTING_WIRELESS_SETTING_NAME, NM_SETTING_CONNECTION_INTERFACE_NAME,
                 interfaceName.c_str(), NM_SETTING_CONNECTION_AUTOCONNECT, profile.autoConnect,
                 NM_SETTING_CONNECTION_AUTOCONNECT_PRIORITY, kAutoConnectPriority, nullptr);
    // Only that user may see the connection and its identity.
    if (!account.empty() &&
        !nm_setting_connection_add_permission(NM_SETTING_CONNECTION(settings), "user", account.c_str(), nullptr)) {
        error = NVXWLAN_ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (!nm_setting_user_set_data(NM_SETTING_USER(AddSetting(connection.get(), nm_setting_user_new())), kOwnerMarkKey,
                                  kOwnerMarkValue, nullptr)) {
        error = NVXWLAN_ERROR_BAD_PROFILE;
        return nullptr;
    }

    GBytes* ssid = g_bytes_new(profile.ssid.data(), profile.ssid.size());
    g_object_set(AddSetting(connection.get(), nm_setting_wireless_new()), NM_SETTING_WIRELESS_SSID, ssid,
                 NM_SETTING_WIRELESS_MODE, NM_SETTING_WIRELESS_MODE_INFRA, NM_SETTING_WIRELESS_HIDDEN, profile.hidden,
                 nullptr);
    // The setting holds its own reference to the bytes, so ours is dropped.
    g_bytes_unref(ssid);

    NMSetting* security = AddSetting(connection.get(), nm_setting_wireless_security_new());
    g_object_set(security, NM_SETTING_WIRELESS_SECURITY_KEY_MGMT, "wpa-eap", nullptr);
    auto* wirelessSecurity = NM_SETTING_WIRELESS_SECURITY(security);
    nm_setting_wireless_security_add_proto(wirelessSecurity, "rsn");
    // The group cipher is left to NetworkManager: WPA/WPA2 mixed-mode access
    // points announce TKIP for it.
    nm_setting_wireless_security_add_pairwise(wirelessSecurity, "ccmp");

    auto* eap = NM_SETTING_802_1X(AddSetting(connection.get(), nm_setting_802_1x_new()));
    nm_setting_802_1x_add_eap_method(eap, "peap");
    const std::string serverNames = JoinNames(profile.serverNames);
    // With suffix matching, "example.org" also accepts a server named "radius.example.org";
    // otherwise the full name must match. The password flag "none" makes NetworkManager store the
    // password itself instead of asking a user's agent for it.
    g_object_set(
        eap, NM_SETTING_802_1X_PHASE2_AUTH, "mschapv2",
        profile.serverNamesAreSuffixes ? NM_SETTING_802_1X_DOMAIN_SUFFIX_MATCH : NM_SETTING_802_1X_DOMAIN_MATCH,
        serverNames.c_str(), NM_SETTING_802_1X_IDENTITY, credentials.identity.c_str(), NM_SETTING_802_1X_PASSWORD,
        credentials.password.c_str(), NM_SETTING_802_1X_PASSWORD_FLAGS, NM_SETTING_SECRET_FLAG_NONE, nullptr);
    // The anonymous identity travels outside the TLS tunnel; without one, the real identity is
    // sent there.
    if (!credentials.routingIdentity.empty())
        g_object_set(eap, NM_SETTING_802_1X_ANONYMOUS_IDENTITY, credentials.routingIdentity.c_str(), nullptr);
    // A CA file that cannot be read as a certificate refuses the whole
    // connection: it is never installed without a way to check the server.
    // The WLAN error cannot tell why, so the reason goes to the log (the
    // helper's standard error, kept by the journal).
    GError* caFailure = nullptr;
    // With the path scheme libnm reads the file now to check it, but the setting keeps only the
    // path, so the file must stay in place afterwards.
    if (!nm_setting_802_1x_set_ca_cert(eap, caFile.c_str(), NM_SETTING_802_1X_CK_SCHEME_PATH, nullptr, &caFailure)) {
        const GErrorPointer owned(caFailure);
        std::fprintf(stderr,
                     "nvxwlan: the secure network's CA file %s cannot be used (%s); is ca-certificates installed?\n",
                     caFile.c_str(), caFailure ? caFailure->message : "unknown reason");
        error = NVXWLAN_ERROR_BAD_PROFILE;
        return nullptr;
    }

    g_object_set(AddSetting(connection.get(), nm_setting_ip4_config_new()), NM_SETTING_IP_CONFIG_METHOD,
                 NM_SETTING_IP4_CONFIG_METHOD_AUTO, nullptr);
    g_object_set(AddSetting(connection.get(), nm_setting_ip6_config_new()), NM_SETTING_IP_CONFIG_METHOD,
                 NM_SETTING_IP6_CONFIG_METHOD_AUTO, nullptr);
    return Verified(connection.get(), error);
}

std::string DescribeAsProfileDocument(NMConnection* connection)
{
    NMSettingWireless* wireless = nm_connection_get_setting_wireless(connection);
    GBytes* ssidBytes = wireless ? nm_setting_wireless_get_ssid(wireless) : nullptr;
    // Stays 0 when there is no SSID, so the loop is skipped and the hex is empty.
    gsize size = 0;
    // Unsigned, so that a byte such as 0xE9 prints as "E9" and is not sign-extended into more
    // digits than the buffer holds.
    const auto* ssid = ssidBytes ? static_cast<const unsigned char*>(g_bytes_get_data(ssidBytes, &size)) : nullptr;
    std::string hex;
    for (gsize i = 0; i < size; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", ssid[i]);
        hex += digits;
    }
    NMSettingConnection* settings = nm_connection_get_setting_connection(connection);
    const bool autoConnect = settings && nm_setting_connection_get_autoconnect(settings);
    const char* id = nm_connection_get_id(connection);
    return "<?xml version=\"1.0\"?>"
           "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>" +
           EscapeMarkup(id ? id : "") + "</name><SSIDConfig><SSID><hex>" + hex +
           "</hex></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>" +
           (autoConnect ? "auto" : "manual") + "</connectionMode></WLANProfile>";
}
