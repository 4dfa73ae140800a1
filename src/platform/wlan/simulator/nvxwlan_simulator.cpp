// The simulator WLAN provider: the nine WLAN calls over a state file beside
// the library, for the demo installation and for tests that need a wireless
// network. Every call reads the file afresh; profile changes replace it whole
// (side file created exclusively, flushed, renamed over it; mode 0600, as it
// holds EAP user data).
//
// State file "nvxwlan-simulator.state", one item a line:
//
//   [interface]
//   name=wlan0
//   description=Simulated Wi-Fi adapter
//   state=connected
//   ssid=Davidudi
//   bssid=00:1A:2B:3C:4D:5E
//
//   [profile]
//   name=Davidudi
//   xml=<WLANProfile ...>...</WLANProfile>
//   eap=<?xml version="1.0"?><EapHostUserCredentials ...>...
//
// - Lines end with "\n". Empty lines and lines beginning with "#" are skipped.
// - "[interface]" starts the next interface, in the order the service lists
//   them; "[profile]" starts a profile of the interface above it.
// - Every other line is key=value, the key running to the first "=". In a
//   value "%" and two hex digits stand for one byte; a value holds no raw
//   "%" otherwise and no control bytes (so no "\r"). Writers escape "%" and
//   every byte outside printable ASCII, which keeps SSID bytes and documents
//   with line breaks on one line. Texts are UTF-8.
// - Interface keys: name (required, unique; the interface GUID is derived
//   from it), description (at most 255 UTF-16 units are reported), state
//   (required: not_ready, connected, ad_hoc_network_formed, disconnecting,
//   disconnected, associating, discovering or authenticating), ssid and
//   bssid (the current connection, both or neither: SSID bytes, any count
//   as a driver could report it; BSSID as six hex pairs joined by ":").
// - Profile keys: name (required, unique on its interface), xml (required:
//   the profile document), eap (the EAP user document), undeletable (0 or
//   1; with 1 a delete is refused with 5, access denied, and the profile
//   stays).
// - Any other section or key, a key given twice in a section, a line before
//   the first section, a bad escape, state or BSSID, a missing required key
//   or a missing file: the service does not answer (1062).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/machine_store.h"
#include "platform/wlan/interface_guid.h"
#include "platform/wlan/nvxwlan.h"
#include "platform/wlan/provider_arguments.h"
#include "platform/wlan/provider_location.h"
#include "platform/wlan/provider_results.h"
#include "platform/wlan/provider_xml.h"
#include "platform/wlan/simulator/simulator_state.h"

namespace {

constexpr std::size_t kMaxStateBytes = 4 << 20;

// One lock for the open handles and the state file.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::uintptr_t>& OpenHandles()
{
    static std::set<std::uintptr_t> handles;
    return handles;
}

std::filesystem::path StateFile()
{
    const std::filesystem::path folder = ProviderFolder();
    return folder.empty() ? folder : folder / kSimulatorStateFile;
}

bool LoadState(std::vector<SimulatedInterface>& interfaces)
{
    std::vector<std::uint8_t> bytes;
    const std::filesystem::path file = StateFile();
    std::error_code error;
    // Looked at first, so that a named pipe in its place cannot stall the caller.
    return !file.empty() && std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) &&
           ReadPrivateFile(file, kMaxStateBytes, bytes) &&
           ParseSimulatorState({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, interfaces);
}

uint32_t SaveState(const std::vector<SimulatedInterface>& interfaces)
{
    const std::string text = FormatSimulatorState(interfaces);
    const std::filesystem::path file = StateFile();
    const bool saved = !file.empty() &&
                       WritePrivateFile(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true);
    return saved ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_WRITE_FAULT;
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

// The state as a client with that handle sees it.
uint32_t LoadForClient(void* handle, std::vector<SimulatedInterface>& interfaces)
{
    if (!OpenHandles().count(reinterpret_cast<std::uintptr_t>(handle)))
        return NVXWLAN_ERROR_INVALID_HANDLE;
    return LoadState(interfaces) ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
}

SimulatedInterface* FindInterface(std::vector<SimulatedInterface>& interfaces, const uint8_t* guid)
{
    for (auto& item : interfaces) {
        const InterfaceGuid itemGuid = InterfaceGuidFromName(item.name);
        if (std::memcmp(itemGuid.data(), guid, itemGuid.size()) == 0)
            return &item;
    }
    return nullptr;
}

// The state as a client with that handle sees it, and the interface of
// that GUID in it.
uint32_t LoadInterface(void* handle, const uint8_t* guid, std::vector<SimulatedInterface>& interfaces,
                       SimulatedInterface*& item)
{
    if (const uint32_t error = LoadForClient(handle, interfaces))
        return error;
    item = FindInterface(interfaces, guid);
    return item ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_NOT_FOUND;
}

std::vector<SimulatedProfile>::iterator FindProfile(SimulatedInterface& item, const std::string& name)
{
    auto profile = item.profiles.begin();
    while (profile != item.profiles.end() && profile->name != name)
        ++profile;
    return profile;
}

// The same, and the interface's profile of that name.
uint32_t LoadProfile(void* handle, const uint8_t* guid, const uint16_t* name,
                     std::vector<SimulatedInterface>& interfaces, SimulatedInterface*& item,
                     std::vector<SimulatedProfile>::iterator& profile)
{
    if (const uint32_t error = LoadInterface(handle, guid, interfaces, item))
        return error;
    profile = FindProfile(*item, Utf8Argument(name));
    return profile != item->profiles.end() ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_NOT_FOUND;
}

// The profile name: the text of the first child element "name" of the
// document element "WLANProfile". Empty for a document that is no profile.
std::string ProfileName(const std::string& xml)
{
    const ProviderXmlDocument document = ParseProviderXml(xml, kMaxStateBytes);
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!IsElement(root, nullptr, "WLANProfile"))
        return {};
    const xmlNode* child = FirstChildElement(root);
    if (!IsElement(child, nullptr, "name"))
        return {};
    return ElementText(child).value_or("");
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
        std::vector<SimulatedInterface> interfaces;
        if (!LoadState(interfaces))
            return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
        static std::uintptr_t lastHandle = 0;
        const std::uintptr_t handle = ++lastHandle;
        OpenHandles().insert(handle);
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
        std::vector<SimulatedInterface> interfaces;
        if (const uint32_t error = LoadForClient(hClientHandle, interfaces))
            return error;
        WLAN_INTERFACE_INFO_LIST* list = NewInterfaceList(interfaces.size());
        if (!list)
            return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
        for (std::size_t i = 0; i < interfaces.size(); ++i)
            FillInterfaceInfo(list->InterfaceInfo[i], interfaces[i].name, interfaces[i].description,
                              interfaces[i].state);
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
        std::vector<SimulatedInterface> interfaces;
        SimulatedInterface* item = nullptr;
        if (const uint32_t error = LoadInterface(hClientHandle, pInterfaceGuid, interfaces, item))
            return error;
        if (!item->ssid)
            return NVXWLAN_ERROR_INVALID_STATE;
        uint8_t bssid[6];
        std::copy(item->bssid.begin(), item->bssid.end(), bssid);
        return HandOutConnection(item->state, *item->ssid, bssid, pdwDataSize, ppData, pWlanOpcodeValueType);
    });
}

// Every profile is an all-user profile: the flags and the security
// descriptor are not used.
uint32_t WlanSetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t /*dwFlags*/,
                        const uint16_t* strProfileXml, const uint16_t* /*strAllUserProfileSecurity*/,
                        uint32_t bOverwrite, void* pReserved, uint32_t* pdwReasonCode)
{
    return Guarded([&] {
        if (const uint32_t error = CheckSetProfileArguments(pInterfaceGuid, strProfileXml, pReserved, pdwReasonCode))
            return error;
        std::vector<SimulatedInterface> interfaces;
        SimulatedInterface* item = nullptr;
        if (const uint32_t error = LoadInterface(hClientHandle, pInterfaceGuid, interfaces, item))
            return error;
        SimulatedProfile profile{{}, Utf8Argument(strProfileXml), {}};
        profile.name = ProfileName(profile.xml);
        if (profile.name.empty()) {
            *pdwReasonCode = NVXWLAN_REASON_CODE_UNKNOWN;
            return NVXWLAN_ERROR_BAD_PROFILE;
        }
        // A replaced profile starts without EAP user data.
        const auto existing = FindProfile(*item, profile.name);
        if (existing == item->profiles.end())
            item->profiles.push_back(std::move(profile));
        else if (bOverwrite)
            *existing = std::move(profile);
        else
            return NVXWLAN_ERROR_ALREADY_EXISTS;
        return SaveState(interfaces);
    });
}

uint32_t WlanGetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                        void* pReserved, uint16_t** pstrProfileXml, uint32_t* pdwFlags, uint32_t* pdwGrantedAccess)
{
    return Guarded([&] {
        if (const uint32_t error = CheckGetProfileArguments(pInterfaceGuid, strProfileName, pReserved, pstrProfileXml))
            return error;
        std::vector<SimulatedInterface> interfaces;
        SimulatedInterface* item = nullptr;
        std::vector<SimulatedProfile>::iterator profile;
        if (const uint32_t error =
                LoadProfile(hClientHandle, pInterfaceGuid, strProfileName, interfaces, item, profile))
            return error;
        return HandOutProfile(profile->xml, pstrProfileXml, pdwFlags, pdwGrantedAccess);
    });
}

uint32_t WlanDeleteProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                           void* pReserved)
{
    return Guarded([&] {
        if (const uint32_t error = CheckDeleteProfileArguments(pInterfaceGuid, strProfileName, pReserved))
            return error;
        std::vector<SimulatedInterface> interfaces;
        SimulatedInterface* item = nullptr;
        std::vector<SimulatedProfile>::iterator profile;
        if (const uint32_t error =
                LoadProfile(hClientHandle, pInterfaceGuid, strProfileName, interfaces, item, profile))
            return error;
        if (profile->undeletable)
            return NVXWLAN_ERROR_ACCESS_DENIED;
        item->profiles.erase(profile);
        return SaveState(interfaces);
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
        std::vector<SimulatedInterface> interfaces;
        SimulatedInterface* item = nullptr;
        std::vector<SimulatedProfile>::iterator profile;
        if (const uint32_t error =
                LoadProfile(hClientHandle, pInterfaceGuid, strProfileName, interfaces, item, profile))
            return error;
        std::string eap = Utf8Argument(strEapXmlUserData);
        if (!ParseProviderXml(eap, kMaxStateBytes))
            return NVXWLAN_ERROR_BAD_PROFILE;
        profile->eapUserData = std::move(eap);
        return SaveState(interfaces);
    });
}

void WlanFreeMemory(void* pMemory)
{
    std::free(pMemory);
}

}  // extern "C"
