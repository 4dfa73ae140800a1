// The NetworkManager WLAN provider: the nine WLAN calls over NetworkManager
// on the system bus, through libnm. A real installation ships it as
// libnvxwlan.so beside the program.
//
// - Interfaces are NetworkManager's Wi-Fi devices, in its order; the GUID
//   derives from the interface name. An interface counts as connected only
//   with an active access point, whose SSID and BSSID are the current
//   connection.
// - Interfaces are the Wi-Fi devices NetworkManager manages and that are
//   not unavailable; the description names the hardware and the interface.
// - A profile is a system connection bound to its interface, named as the
//   profile and marked as ours. Only marked connections are ever read,
//   replaced or deleted: a user's own network of that name is left alone.
//   NetworkManager takes no PEAP connection without an identity, so a set
//   profile waits on its handle for its EAP user data; both reach
//   NetworkManager in one write, saved to disk, replacing our connection of
//   the same name on that interface. Nothing is written for a profile whose
//   user data never comes, and nothing half. A handle given an account
//   (NvxWlanSetProfileUser) writes connections private to that user.
// - Bound: every call, opening a handle included, gives up after the
//   "networkManagerTimeout" setting (settings.ini beside the provider) in
//   milliseconds, 5000 when unset, cancels what it waits for and answers
//   1062. A handle told to share its bound (NvxWlanShareBound) gives each
//   call only what is left of one bound counted from its opening.
// - All handles share one libnm client, kept between handles while the
//   NetworkManager it was made with runs; opening a handle brings it up to
//   date with two round trips to NetworkManager.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/wlan/interface_guid.h"
#include "platform/wlan/networkmanager/eap_user_credentials.h"
#include "platform/wlan/networkmanager/interface_description.h"
#include "platform/wlan/networkmanager/network_manager_client.h"
#include "platform/wlan/networkmanager/secure_connection.h"
#include "platform/wlan/networkmanager/secure_connection_writer.h"
#include "platform/wlan/networkmanager/secure_profile.h"
#include "platform/wlan/nvxwlan.h"
#include "platform/wlan/provider_arguments.h"
#include "platform/wlan/provider_location.h"
#include "platform/wlan/provider_results.h"

namespace {

constexpr std::chrono::milliseconds kDefaultBound{5000};
constexpr std::chrono::milliseconds kLongestBound{120000};

struct PendingProfile {
    InterfaceGuid interfaceGuid{};
    SecureNetworkProfile profile;
};

struct OpenClient {
    std::shared_ptr<NetworkManagerClient> client;
    std::vector<PendingProfile> pending;
    // The local account the connections written on this handle belong to.
    std::string account;
    // When the opening began, and from when the calls' bound is shared.
    NetworkManagerClient::Clock::time_point opened{};
    std::optional<NetworkManagerClient::Clock::time_point> sharedFrom;
};

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::uintptr_t, OpenClient>& OpenHandles()
{
    static std::map<std::uintptr_t, OpenClient> handles;
    return handles;
}

std::chrono::milliseconds CallBound()
{
    return ReadMillisecondsSettingIn(ProviderFolder().string(), "networkManagerTimeout", kDefaultBound, kLongestBound);
}

// The bound of a call on the handle: what is left of the shared bound, or
// a whole one.
std::chrono::milliseconds CallBound(const OpenClient& open)
{
    const std::chrono::milliseconds bound = CallBound();
    if (!open.sharedFrom)
        return bound;
    const auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(NetworkManagerClient::Clock::now() - *open.sharedFrom);
    return std::max(bound - used, std::chrono::milliseconds::zero());
}

// Runs a call under the lock.
template <typename Body>
uint32_t Guarded(Body body) noexcept
{
    return GuardedCall([&] {
        const std::lock_guard lock(Lock());
        return body();
    });
}

// One client serves every handle, for as long as it speaks for the
// NetworkManager that runs: a check every few seconds then costs two round
// trips instead of reading all of NetworkManager's objects anew.
std::shared_ptr<NetworkManagerClient>& KeptClient()
{
    static std::shared_ptr<NetworkManagerClient> client;
    return client;
}

// The kept client brought up to date, or a new one, within the bound.
std::shared_ptr<NetworkManagerClient> CurrentClient(std::chrono::milliseconds bound, uint32_t& error)
{
    std::shared_ptr<NetworkManagerClient>& kept = KeptClient();
    const auto start = NetworkManagerClient::Clock::now();
    if (kept) {
        NetworkManagerClient::Currency currency;
        {
            const NetworkManagerClient::Call call(*kept, bound);
            currency = kept->CatchUp();
        }
        if (currency == NetworkManagerClient::Currency::Current)
            return kept;
        if (currency == NetworkManagerClient::Currency::Silent) {
            error = NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
            return nullptr;
        }
        kept.reset();
        bound -= std::chrono::duration_cast<std::chrono::milliseconds>(NetworkManagerClient::Clock::now() - start);
    }
    kept = NetworkManagerClient::Connect(std::max(bound, std::chrono::milliseconds::zero()), error);
    return kept;
}

OpenClient* FindClient(void* handle)
{
    const auto found = OpenHandles().find(reinterpret_cast<std::uintptr_t>(handle));
    return found == OpenHandles().end() ? nullptr : &found->second;
}

// The Wi-Fi devices NetworkManager can use: managed, and not unavailable
// (no firmware, switched off by rfkill, ...).
std::vector<NMDeviceWifi*> WifiDevices(NMClient* objects)
{
    std::vector<NMDeviceWifi*> devices;
    const GPtrArray* all = nm_client_get_devices(objects);
    for (guint i = 0; all && i < all->len; ++i) {
        auto* device = static_cast<NMDevice*>(all->pdata[i]);
        if (NM_IS_DEVICE_WIFI(device) && nm_device_get_managed(device) &&
            nm_device_get_state(device) > NM_DEVICE_STATE_UNAVAILABLE)
            devices.push_back(NM_DEVICE_WIFI(device));
    }
    return devices;
}

std::string InterfaceName(NMDeviceWifi* device)
{
    const char* name = nm_device_get_iface(NM_DEVICE(device));
    return name ? name : "";
}

NMDeviceWifi* FindDevice(NMClient* objects, const uint8_t* guid)
{
    for (NMDeviceWifi* device : WifiDevices(objects)) {
        const InterfaceGuid deviceGuid = InterfaceGuidFromName(InterfaceName(device));
        if (std::memcmp(deviceGuid.data(), guid, deviceGuid.size()) == 0)
            return device;
    }
    return nullptr;
}

std::string Description(NMDeviceWifi* device)
{
    return DescribeInterface(nm_device_get_vendor(NM_DEVICE(device)), nm_device_get_product(NM_DEVICE(device)),
                             InterfaceName(device));
}

uint32_t InterfaceState(NMDeviceWifi* device)
{
    const bool associated = nm_device_wifi_get_active_access_point(device) != nullptr;
    switch (nm_device_get_state(NM_DEVICE(device))) {
    case NM_DEVICE_STATE_DISCONNECTED:
    case NM_DEVICE_STATE_FAILED: return wlan_interface_state_disconnected;
    case NM_DEVICE_STATE_PREPARE:
    case NM_DEVICE_STATE_CONFIG: return wlan_interface_state_associating;
    case NM_DEVICE_STATE_NEED_AUTH: return wlan_interface_state_authenticating;
    case NM_DEVICE_STATE_IP_CONFIG:
    case NM_DEVICE_STATE_IP_CHECK:
    case NM_DEVICE_STATE_SECONDARIES:
    case NM_DEVICE_STATE_ACTIVATED:
        return associated ? wlan_interface_state_connected : wlan_interface_state_disconnected;
    case NM_DEVICE_STATE_DEACTIVATING: return wlan_interface_state_disconnecting;
    default: return wlan_interface_state_not_ready;
    }
}

// Six hex pairs joined by ":"; zeros for anything else.
void ParseBssid(const char* text, uint8_t (&bssid)[6])
{
    std::memset(bssid, 0, sizeof bssid);
    uint8_t parsed[6];
    if (text && nm_utils_hwaddr_aton(text, parsed, sizeof parsed))
        std::memcpy(bssid, parsed, sizeof bssid);
}

// Our connection of that name bound to the device's interface.
NMRemoteConnection* FindConnection(NMClient* objects, NMDeviceWifi* device, const std::string& name)
{
    const std::string interfaceName = InterfaceName(device);
    const std::vector<NMRemoteConnection*> found = OwnConnections(objects, name, &interfaceName);
    return found.empty() ? nullptr : found.front();
}

std::vector<PendingProfile>::iterator FindPending(OpenClient& open, const uint8_t* guid, const std::string& name)
{
    return std::find_if(open.pending.begin(), open.pending.end(), [&](const PendingProfile& item) {
        return std::memcmp(item.interfaceGuid.data(), guid, item.interfaceGuid.size()) == 0 &&
               item.profile.name == name;
    });
}

// The client of the handle and the device of the GUID, within a call.
struct CallTarget {
    OpenClient* open = nullptr;
    NMClient* objects = nullptr;
    NMDeviceWifi* device = nullptr;
};

// Runs a call's body on the handle's client, within the call's bound, with
// the device of the GUID.
template <typename Body>
uint32_t OnDevice(void* handle, const uint8_t* guid, Body body)
{
    CallTarget target;
    target.open = FindClient(handle);
    if (!target.open)
        return NVXWLAN_ERROR_INVALID_HANDLE;
    const NetworkManagerClient::Call call(*target.open->client, CallBound(*target.open));
    target.objects = target.open->client->Objects();
    target.device = FindDevice(target.objects, guid);
    return target.device ? body(target) : NVXWLAN_ERROR_NOT_FOUND;
}

// A profile is checked as it will be written, with a stand-in user, so that
// a profile that cannot become a connection fails when it is set.
bool CanBecomeConnection(const SecureNetworkProfile& profile, const std::string& interfaceName)
{
    EapUserCredentials standIn;
    standIn.identity = "user";
    char* uuid = nm_utils_uuid_generate();
    uint32_t error = 0;
    const bool built = BuildSecureConnection(profile, interfaceName, uuid, SecureNetworkCaFile(ProviderFolder()),
                                             standIn, "", error) != nullptr;
    g_free(uuid);
    return built;
}

}  // namespace

extern "C" {

uint32_t WlanOpenHandle(uint32_t dwClientVersion, void* pReserved, uint32_t* pdwNegotiatedVersion,
                        void** phClientHandle)
{
    return Guarded([&] {
        if (const uint32_t error =
                CheckOpenHandleArguments(dwClientVersion, pReserved, pdwNegotiatedVersion, phClientHandle))
            return error;
        const auto opening = NetworkManagerClient::Clock::now();
        uint32_t error = 0;
        std::shared_ptr<NetworkManagerClient> client = CurrentClient(CallBound(), error);
        if (!client)
            return error;
        static std::uintptr_t lastHandle = 0;
        const std::uintptr_t handle = ++lastHandle;
        OpenClient& open = OpenHandles()[handle];
        open.client = std::move(client);
        open.opened = opening;
        *pdwNegotiatedVersion = dwClientVersion;
        *phClientHandle = reinterpret_cast<void*>(handle);
        return NVXWLAN_ERROR_SUCCESS;
    });
}

uint32_t WlanCloseHandle(void* hClientHandle, void* pReserved)
{
    return Guarded([&] { return CloseClientHandle(OpenHandles(), hClientHandle, pReserved); });
}

uint32_t WlanEnumInterfaces(void* hClientHandle, void* pReserved, WLAN_INTERFACE_INFO_LIST** ppInterfaceList)
{
    return Guarded([&] {
        if (const uint32_t error = CheckEnumInterfacesArguments(pReserved, ppInterfaceList))
            return error;
        OpenClient* open = FindClient(hClientHandle);
        if (!open)
            return NVXWLAN_ERROR_INVALID_HANDLE;
        const NetworkManagerClient::Call call(*open->client, CallBound(*open));
        const std::vector<NMDeviceWifi*> devices = WifiDevices(open->client->Objects());
        WLAN_INTERFACE_INFO_LIST* list = NewInterfaceList(devices.size());
        if (!list)
            return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
        for (std::size_t i = 0; i < devices.size(); ++i)
            FillInterfaceInfo(list->InterfaceInfo[i], InterfaceName(devices[i]), Description(devices[i]),
                              InterfaceState(devices[i]));
        *ppInterfaceList = list;
        return NVXWLAN_ERROR_SUCCESS;
    });
}

uint32_t WlanQueryInterface(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t OpCode, void* pReserved,
                            uint32_t* pdwDataSize, void** ppData, uint32_t* pWlanOpcodeValueType)
{
    return Guarded([&] {
        if (const uint32_t error = CheckQueryInterfaceArguments(pInterfaceGuid, OpCode, pReserved, pdwDataSize, ppData))
            return error;
        return OnDevice(hClientHandle, pInterfaceGuid, [&](const CallTarget& target) {
            NMAccessPoint* accessPoint = nm_device_wifi_get_active_access_point(target.device);
            if (!accessPoint)
                return NVXWLAN_ERROR_INVALID_STATE;
            GBytes* ssidBytes = nm_access_point_get_ssid(accessPoint);
            gsize size = 0;
            const void* ssid = ssidBytes ? g_bytes_get_data(ssidBytes, &size) : nullptr;
            uint8_t bssid[6];
            ParseBssid(nm_access_point_get_bssid(accessPoint), bssid);
            return HandOutConnection(InterfaceState(target.device), {static_cast<const char*>(ssid), ssid ? size : 0},
                                     bssid, pdwDataSize, ppData, pWlanOpcodeValueType);
        });
    });
}

// Every profile is a system connection: the flags and the security
// descriptor are not used.
uint32_t WlanSetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t /*dwFlags*/,
                        const uint16_t* strProfileXml, const uint16_t* /*strAllUserProfileSecurity*/,
                        uint32_t bOverwrite, void* pReserved, uint32_t* pdwReasonCode)
{
    return Guarded([&] {
        if (const uint32_t error = CheckSetProfileArguments(pInterfaceGuid, strProfileXml, pReserved, pdwReasonCode))
            return error;
        return OnDevice(hClientHandle, pInterfaceGuid, [&](const CallTarget& target) {
            std::optional<SecureNetworkProfile> profile = ParseSecureNetworkProfile(Utf8Argument(strProfileXml));
            if (!profile || !CanBecomeConnection(*profile, InterfaceName(target.device))) {
                *pdwReasonCode = NVXWLAN_REASON_CODE_UNKNOWN;
                return NVXWLAN_ERROR_BAD_PROFILE;
            }
            OpenClient& open = *target.open;
            const auto pending = FindPending(open, pInterfaceGuid, profile->name);
            const bool exists =
                pending != open.pending.end() || FindConnection(target.objects, target.device, profile->name);
            if (exists && !bOverwrite)
                return NVXWLAN_ERROR_ALREADY_EXISTS;
            if (pending != open.pending.end())
                open.pending.erase(pending);
            PendingProfile item{{}, std::move(*profile)};
            std::memcpy(item.interfaceGuid.data(), pInterfaceGuid, item.interfaceGuid.size());
            open.pending.push_back(std::move(item));
            return NVXWLAN_ERROR_SUCCESS;
        });
    });
}

uint32_t WlanGetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                        void* pReserved, uint16_t** pstrProfileXml, uint32_t* pdwFlags, uint32_t* pdwGrantedAccess)
{
    return Guarded([&] {
        if (const uint32_t error = CheckGetProfileArguments(pInterfaceGuid, strProfileName, pReserved, pstrProfileXml))
            return error;
        return OnDevice(hClientHandle, pInterfaceGuid, [&](const CallTarget& target) {
            NMRemoteConnection* connection =
                FindConnection(target.objects, target.device, Utf8Argument(strProfileName));
            if (!connection)
                return NVXWLAN_ERROR_NOT_FOUND;
            return HandOutProfile(DescribeAsProfileDocument(NM_CONNECTION(connection)), pstrProfileXml, pdwFlags,
                                  pdwGrantedAccess);
        });
    });
}

uint32_t WlanDeleteProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                           void* pReserved)
{
    return Guarded([&] {
        if (const uint32_t error = CheckDeleteProfileArguments(pInterfaceGuid, strProfileName, pReserved))
            return error;
        return OnDevice(hClientHandle, pInterfaceGuid, [&](const CallTarget& target) {
            const std::string name = Utf8Argument(strProfileName);
            const auto pending = FindPending(*target.open, pInterfaceGuid, name);
            const bool wasPending = pending != target.open->pending.end();
            if (wasPending)
                target.open->pending.erase(pending);
            NMRemoteConnection* connection = FindConnection(target.objects, target.device, name);
            if (!connection)
                return wasPending ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_NOT_FOUND;
            return target.open->client->DeleteConnection(connection);
        });
    });
}

uint32_t WlanSetProfileEapXmlUserData(void* hClientHandle, const uint8_t* pInterfaceGuid,
                                      const uint16_t* strProfileName, uint32_t /*dwFlags*/,
                                      const uint16_t* strEapXmlUserData, void* pReserved)
{
    return Guarded([&] {
        if (const uint32_t error =
                CheckSetProfileEapXmlUserDataArguments(pInterfaceGuid, strProfileName, strEapXmlUserData, pReserved))
            return error;
        return OnDevice(hClientHandle, pInterfaceGuid, [&](const CallTarget& target) {
            OpenClient& open = *target.open;
            // A connection already in NetworkManager has its own EAP
            // settings; only a profile set on this handle takes user data.
            const auto pending = FindPending(open, pInterfaceGuid, Utf8Argument(strProfileName));
            if (pending == open.pending.end())
                return NVXWLAN_ERROR_NOT_FOUND;
            std::optional<EapUserCredentials> credentials;
            {
                SecretUtf8 document = SecretUtf8Argument(strEapXmlUserData);
                credentials = ReadEapUserCredentials({document.data(), document.size()});
                WipeString(document);
            }
            if (!credentials)
                return NVXWLAN_ERROR_BAD_PROFILE;
            const uint32_t error =
                WriteSecureConnection(*open.client, pending->profile, InterfaceName(target.device),
                                      SecureNetworkCaFile(ProviderFolder()), *credentials, open.account);
            if (error == NVXWLAN_ERROR_SUCCESS)
                open.pending.erase(pending);
            return error;
        });
    });
}

void WlanFreeMemory(void* pMemory)
{
    std::free(pMemory);
}

uint32_t NvxWlanSetProfileUser(void* hClientHandle, const char* szAccountName)
{
    return Guarded([&] {
        if (!szAccountName || !*szAccountName || std::strchr(szAccountName, ':'))
            return NVXWLAN_ERROR_INVALID_PARAMETER;
        OpenClient* open = FindClient(hClientHandle);
        if (!open)
            return NVXWLAN_ERROR_INVALID_HANDLE;
        open->account = szAccountName;
        return NVXWLAN_ERROR_SUCCESS;
    });
}

uint32_t NvxWlanDeleteProfileEverywhere(void* hClientHandle, const uint16_t* strProfileName)
{
    return Guarded([&] {
        if (!strProfileName)
            return NVXWLAN_ERROR_INVALID_PARAMETER;
        OpenClient* open = FindClient(hClientHandle);
        if (!open)
            return NVXWLAN_ERROR_INVALID_HANDLE;
        const NetworkManagerClient::Call call(*open->client, CallBound(*open));
        const std::string name = Utf8Argument(strProfileName);
        std::erase_if(open->pending, [&](const PendingProfile& item) { return item.profile.name == name; });
        // Held, since a delete lets libnm drop the connections that went.
        std::vector<GObjectPointer<NMRemoteConnection>> connections;
        for (NMRemoteConnection* connection : OwnConnections(open->client->Objects(), name, nullptr))
            connections.emplace_back(NM_REMOTE_CONNECTION(g_object_ref(connection)));
        uint32_t result = NVXWLAN_ERROR_SUCCESS;
        for (const auto& connection : connections) {
            if (const uint32_t error = open->client->DeleteConnection(connection.get()))
                result = error;
        }
        return result;
    });
}

uint32_t NvxWlanShareBound(void* hClientHandle)
{
    return Guarded([&] {
        OpenClient* open = FindClient(hClientHandle);
        if (!open)
            return NVXWLAN_ERROR_INVALID_HANDLE;
        open->sharedFrom = open->opened;
        return NVXWLAN_ERROR_SUCCESS;
    });
}

}  // extern "C"
