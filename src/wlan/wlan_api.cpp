#include "wlan/wlan_api.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "credentials/encode_credential.h"
#include "platform/codepage.h"
#include "platform/protect_memory.h"
#include "wlan/eap_user_document.h"
#include "wlan/profile_template.h"

namespace {

constexpr uint32_t kClientVersion = 1;
constexpr uint32_t kOverwrite = 1;
// Users of this provider give the secure network their encoded user name.
constexpr std::u16string_view kEncodedUserProvider = u"oakcell";

template <typename Entry>
void Resolve(void* module, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(::dlsym(module, name));
}

// The network of a connected interface whose SSID has 1 to 32 bytes.
bool ReadConnection(const WLAN_CONNECTION_ATTRIBUTES& attributes, WlanConnectionInfo& connection)
{
    if (attributes.isState != wlan_interface_state_connected)
        return false;
    const DOT11_SSID& ssid = attributes.wlanAssociationAttributes.dot11Ssid;
    if (ssid.uSSIDLength < 1 || ssid.uSSIDLength > NVXWLAN_MAX_SSID_LENGTH)
        return false;
    connection.ssid = FromAnsi({reinterpret_cast<const char*>(ssid.ucSSID), ssid.uSSIDLength});
    const uint8_t* bssid = attributes.wlanAssociationAttributes.dot11Bssid;
    char apMac[18] = {};
    std::snprintf(apMac, sizeof apMac, "%02X:%02X:%02X:%02X:%02X:%02X", bssid[0], bssid[1], bssid[2], bssid[3],
                  bssid[4], bssid[5]);
    connection.apMac = FromUtf8(apMac);
    return true;
}

// Wide text as the provider's C interface spells it.
const uint16_t* Units(const char16_t* text)
{
    return reinterpret_cast<const uint16_t*>(text);
}

WlanInterfaceRecord ToRecord(const WLAN_INTERFACE_INFO& info)
{
    WlanInterfaceRecord record;
    std::copy(std::begin(info.InterfaceGuid), std::end(info.InterfaceGuid), record.guid.begin());
    // Bounded by the field, should the service leave out the NUL.
    const uint16_t* description = info.strInterfaceDescription;
    for (std::size_t i = 0; i < NVXWLAN_MAX_NAME_LENGTH && description[i]; ++i)
        record.description += static_cast<char16_t>(description[i]);
    record.state = info.isState;
    return record;
}

// The user name the secure network is given: the encoded one for the users
// of one provider, else the name as typed. False when encoding fails.
bool ToNetworkUserName(const CContentManager& content, std::u16string_view password, std::u16string& user)
{
    const CServiceProvider* provider = content.FindProviderForUser(user);
    if (!provider || !EqualsNoCase(provider->id, kEncodedUserProvider))
        return true;
    std::u16string encoded;
    if (!EncodeCredential(encoded, user, password))
        return false;
    user.swap(encoded);
    WipeString(encoded);
    return true;
}

}  // namespace

CWlanApi::CWlanApi()
{
    const std::string path = ToUtf8(GetExeFolder() + u"/" NVXWLAN_LIBRARY_NAME);
    module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        return;
    Resolve(module_, "WlanOpenHandle", openHandle_);
    Resolve(module_, "WlanSetProfileEapXmlUserData", setProfileEapXmlUserData_);
    Resolve(module_, "WlanGetProfile", getProfile_);
    Resolve(module_, "WlanCloseHandle", closeHandle_);
    Resolve(module_, "WlanEnumInterfaces", enumInterfaces_);
    Resolve(module_, "WlanFreeMemory", freeMemory_);
    Resolve(module_, "WlanQueryInterface", queryInterface_);
    Resolve(module_, "WlanSetProfile", setProfile_);
    Resolve(module_, "WlanDeleteProfile", deleteProfile_);
    Resolve(module_, "NvxWlanSetProfileUser", setProfileUser_);
    Resolve(module_, "NvxWlanDeleteProfileEverywhere", deleteProfileEverywhere_);
    Resolve(module_, "NvxWlanShareBound", shareBound_);
}

CWlanApi::~CWlanApi()
{
    if (module_)
        ::dlclose(module_);
}

bool CWlanApi::HasAllEntryPoints() const
{
    return module_ && openHandle_ && setProfileEapXmlUserData_ && getProfile_ && closeHandle_ && enumInterfaces_ &&
           freeMemory_ && queryInterface_ && setProfile_ && deleteProfile_;
}

CWlanApi::ClientHandle::ClientHandle(const CWlanApi& api) : api_(api)
{
    uint32_t negotiatedVersion = 0;
    void* handle = nullptr;
    if (api_.HasAllEntryPoints() && api_.openHandle_(kClientVersion, nullptr, &negotiatedVersion, &handle) == 0)
        handle_ = handle;
    // Each operation opens its own handle: its calls end within one bound.
    if (handle_ && api_.shareBound_)
        api_.shareBound_(handle_);
}

CWlanApi::ClientHandle::~ClientHandle()
{
    if (handle_)
        api_.closeHandle_(handle_, nullptr);
}

CWlanApi::InterfaceList CWlanApi::ListInterfaces(const ClientHandle& client, bool* serviceReached) const
{
    if (serviceReached)
        *serviceReached = static_cast<bool>(client);
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    if (!client || enumInterfaces_(client.Get(), nullptr, &list) != 0 || !list)
        return InterfaceList(nullptr, freeMemory_);
    return InterfaceList(list, freeMemory_);
}

bool CWlanApi::IsAvailable() const
{
    return static_cast<bool>(ClientHandle(*this));
}

bool CWlanApi::QueryCurrentConnection(WlanConnectionInfo& info, bool* serviceReached) const
{
    const ClientHandle client(*this);
    const InterfaceList list = ListInterfaces(client, serviceReached);
    if (!list)
        return false;
    WlanConnectionInfo connection;
    bool found = false;
    for (uint32_t i = 0; i < list->dwNumberOfItems && !found; ++i) {
        uint32_t size = 0;
        void* data = nullptr;
        uint32_t valueType = 0;
        if (queryInterface_(client.Get(), list->InterfaceInfo[i].InterfaceGuid, wlan_intf_opcode_current_connection,
                            nullptr, &size, &data, &valueType) == 0 &&
            data && size >= sizeof(WLAN_CONNECTION_ATTRIBUTES))
            found = ReadConnection(*static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data), connection);
        if (data)
            freeMemory_(data);
    }
    if (found)
        info = std::move(connection);
    return found;
}

bool CWlanApi::EnumerateInterfaces(std::vector<WlanInterfaceRecord>& interfaces, bool* serviceReached) const
{
    const ClientHandle client(*this);
    const InterfaceList list = ListInterfaces(client, serviceReached);
    if (!list)
        return false;
    for (uint32_t i = 0; i < list->dwNumberOfItems; ++i)
        interfaces.push_back(ToRecord(list->InterfaceInfo[i]));
    return list->dwNumberOfItems > 0;
}

bool CWlanApi::ProvisionSecureNetwork(const InterfaceGuid& interfaceGuid, std::u16string_view user,
                                      std::u16string_view password, const CContentManager& content,
                                      const std::string& account) const
{
    if (!SaveCredentials(kCredentialsKeyPath, user, password))
        return false;
    std::u16string networkUser(user);
    bool provisioned = ToNetworkUserName(content, password, networkUser);
    if (provisioned) {
        const ClientHandle client(*this);
        provisioned = client &&
                      (account.empty() || !setProfileUser_ || setProfileUser_(client.Get(), account.c_str()) == 0) &&
                      SetSecureProfile(client, interfaceGuid, networkUser, password);
    }
    WipeString(networkUser);
    return provisioned;
}

bool CWlanApi::SetSecureProfile(const ClientHandle& client, const InterfaceGuid& interfaceGuid,
                                std::u16string_view user, std::u16string_view password) const
{
    std::u16string profile;
    uint32_t reasonCode = 0;
    const bool profileSet = ReadProfileTemplate(profile) && !profile.empty() &&
                            setProfile_(client.Get(), interfaceGuid.data(), 0, Units(profile.c_str()), nullptr,
                                        kOverwrite, nullptr, &reasonCode) == 0;
    WipeString(profile);
    if (!profileSet)
        return false;
    EapUserDocument document = BuildEapUserDocument(user, password);
    const bool userDataSet = setProfileEapXmlUserData_(client.Get(), interfaceGuid.data(), Units(kSecureNetworkProfile),
                                                       0, Units(document.c_str()), nullptr) == 0;
    WipeString(document);
    return userDataSet;
}

bool CWlanApi::RemoveSecureNetwork() const
{
    bool removed = false;
    {
        // Without the library or one of its entry points no handle opens.
        const ClientHandle client(*this);
        if (!client)
            return false;
        removed = DeleteSecureProfiles(client);
        // Adapters not plugged in today are in no interface list.
        if (deleteProfileEverywhere_ && deleteProfileEverywhere_(client.Get(), Units(kSecureNetworkProfile)) != 0)
            removed = false;
    }
    // A key that was never stored counts as deleted; one that could not be
    // deleted, or read, is a failure the user must hear of.
    if (removed && !DeleteCredentials())
        removed = CredentialsKeyGone();
    return removed;
}

bool CWlanApi::DeleteSecureProfiles(const ClientHandle& client) const
{
    // Without the list no interface is known to hold the profile.
    const InterfaceList list = ListInterfaces(client);
    if (!list)
        return true;
    bool allDeleted = true;
    for (uint32_t i = 0; i < list->dwNumberOfItems; ++i) {
        const uint8_t* guid = list->InterfaceInfo[i].InterfaceGuid;
        uint16_t* profile = nullptr;
        uint32_t grantedAccess = 0;
        if (getProfile_(client.Get(), guid, Units(kSecureNetworkProfile), nullptr, &profile, nullptr, &grantedAccess) !=
            0)
            continue;
        if (profile)
            freeMemory_(profile);
        if (deleteProfile_(client.Get(), guid, Units(kSecureNetworkProfile), nullptr) != 0)
            allDeleted = false;
    }
    return allDeleted;
}
