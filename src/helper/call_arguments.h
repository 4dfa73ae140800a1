#pragma once
// The helper's calls as they arrive from the bus, decoded and checked
// before anything runs: the caller is not trusted, so every argument is
// bounded and no path is ever taken from it.
#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/wlan/interface_guid.h"

enum class HelperMethod {
    InstallDashboard,
    UpdateDashboard,
    SaveConfig,
    UpdateHotspotList,
    WriteInfoPage,
    GetStoredUser,
    LogIn,
    LinkLogIn,
    ProvisionSecureNetwork,
    RemoveSecureNetwork,
};

inline constexpr std::size_t kMaxSsidBytes = 32;
inline constexpr std::size_t kMaxAccessPointChars = 64;
inline constexpr std::size_t kMaxLinkChars = 8192;
inline constexpr std::size_t kMaxCredentialChars = 256;

struct HelperCall {
    HelperCall() = default;
    ~HelperCall();
    HelperCall(const HelperCall&) = delete;
    HelperCall& operator=(const HelperCall&) = delete;

    HelperMethod method = HelperMethod::InstallDashboard;
    // WriteInfoPage: the network name in the code page, 1 to 32 bytes.
    std::string ssid;
    // LogIn and LinkLogIn.
    std::u16string apMac;
    std::u16string link;
    // ProvisionSecureNetwork; user and password are wiped with the call.
    InterfaceGuid interfaceGuid{};
    std::u16string user;
    std::u16string password;
    // The caller's local account, from the bus daemon, never from the
    // arguments: the secure network is made private to it.
    std::string callerAccount;
};

// The call, or null with the reason when the method is unknown or an
// argument has the wrong type or is out of bounds.
std::unique_ptr<HelperCall> DecodeHelperCall(std::string_view method, GVariant* parameters, std::string& problem);

// The polkit action that guards the method.
const char* ActionOf(HelperMethod method);
// Whether polkit may ask the user for an administrator's password.
bool ActionAsksAdministrator(HelperMethod method);
