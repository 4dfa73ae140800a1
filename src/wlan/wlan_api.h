#pragma once
// The run-time binding of the WLAN service: the provider library
// libnvxwlan.so is loaded from the program folder when the binding is made,
// so the program starts without it and the service then reads as absent.
// Each owner keeps its own binding; every call opens and closes its own
// client handle, and where the provider can, all the provider calls of one
// operation share a single bound.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wlan/nvxwlan.h"
#include "wlan/wlan_connection_info.h"
#include "wlan/wlan_interface_record.h"

class CContentManager;

// The secure network the program provisions, by its profile name.
inline constexpr char16_t kSecureNetworkProfile[] = u"Davidudi";

class CWlanApi {
public:
    CWlanApi();
    ~CWlanApi();
    CWlanApi(const CWlanApi&) = delete;
    CWlanApi& operator=(const CWlanApi&) = delete;

    // True when the library and all nine entry points are present and a
    // client handle (version 1) can be opened.
    bool IsAvailable() const;
    // The first connected interface in the service's order with an SSID of
    // 1 to 32 bytes; the output is changed only when one was found. With
    // serviceReached, tells whether a client handle opened (what
    // IsAvailable would say), so that no second operation is needed.
    bool QueryCurrentConnection(WlanConnectionInfo& info, bool* serviceReached = nullptr) const;

    // Appends every interface in the service's order, whatever its state;
    // true when at least one was appended. serviceReached as above.
    bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& interfaces, bool* serviceReached = nullptr) const;
    // Saves the credentials, then installs the profile template on the
    // interface with the user's EAP data ("oakcell" users give their encoded
    // name). True when both were set; the credentials stay saved either way.
    // With an account, a provider that can makes the profile private to that
    // local user (one that cannot keeps no secret beyond its own files).
    bool ProvisionSecureNetwork(const InterfaceGuid& interfaceGuid, std::u16string_view user,
                                std::u16string_view password, const CContentManager& content,
                                const std::string& account = {}) const;
    // Deletes the profile from every interface that has it, and where the
    // provider can, from adapters not plugged in; when none refused, the
    // saved credentials are deleted too. True only when neither is left.
    bool RemoveSecureNetwork() const;

private:
    // A client handle, closed with the object; empty when it did not open.
    class ClientHandle {
    public:
        explicit ClientHandle(const CWlanApi& api);
        ~ClientHandle();
        ClientHandle(const ClientHandle&) = delete;
        ClientHandle& operator=(const ClientHandle&) = delete;
        explicit operator bool() const { return handle_ != nullptr; }
        void* Get() const { return handle_; }

    private:
        const CWlanApi& api_;
        void* handle_ = nullptr;
    };

    bool HasAllEntryPoints() const;
    // The interface list the service hands out, freed with the pointer;
    // null when the handle did not open or the list cannot be had.
    // serviceReached, when given, tells whether the handle opened.
    using InterfaceList = std::unique_ptr<WLAN_INTERFACE_INFO_LIST, WlanFreeMemoryFn>;
    InterfaceList ListInterfaces(const ClientHandle& client, bool* serviceReached = nullptr) const;
    // Steps of provisioning and removal that run on an open client handle.
    bool SetSecureProfile(const ClientHandle& client, const InterfaceGuid& interfaceGuid, std::u16string_view user,
                          std::u16string_view password) const;
    bool DeleteSecureProfiles(const ClientHandle& client) const;

    void* module_ = nullptr;
    WlanOpenHandleFn openHandle_ = nullptr;
    WlanSetProfileEapXmlUserDataFn setProfileEapXmlUserData_ = nullptr;
    WlanGetProfileFn getProfile_ = nullptr;
    WlanCloseHandleFn closeHandle_ = nullptr;
    WlanEnumInterfacesFn enumInterfaces_ = nullptr;
    WlanFreeMemoryFn freeMemory_ = nullptr;
    WlanQueryInterfaceFn queryInterface_ = nullptr;
    WlanSetProfileFn setProfile_ = nullptr;
    WlanDeleteProfileFn deleteProfile_ = nullptr;
    // Optional: absent from providers that cannot.
    NvxWlanSetProfileUserFn setProfileUser_ = nullptr;
    NvxWlanDeleteProfileEverywhereFn deleteProfileEverywhere_ = nullptr;
    NvxWlanShareBoundFn shareBound_ = nullptr;
};
