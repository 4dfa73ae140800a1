#include "wlan/wlan_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/paths.h"
#include "app/text.h"
#include "platform/codepage.h"

namespace {

constexpr uint32_t kClientVersion = 1;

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
}

CWlanApi::ClientHandle::~ClientHandle()
{
    if (handle_)
        api_.closeHandle_(handle_, nullptr);
}

bool CWlanApi::IsAvailable() const
{
    return static_cast<bool>(ClientHandle(*this));
}

bool CWlanApi::QueryCurrentConnection(WlanConnectionInfo& info) const
{
    const ClientHandle client(*this);
    if (!client)
        return false;
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    if (enumInterfaces_(client.Get(), nullptr, &list) != 0 || !list)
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
    freeMemory_(list);
    if (found)
        info = std::move(connection);
    return found;
}
