#pragma once
// Writing the secure network into NetworkManager for one interface name:
// everything between a set profile with its EAP user data and
// NetworkManager's saved connection, the device look-up left to the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wlan/networkmanager/eap_user_credentials.h"
#include "platform/wlan/networkmanager/network_manager_client.h"
#include "platform/wlan/networkmanager/secure_profile.h"

// Our connections of that name; with an interface, only the ones bound to it.
std::vector<NMRemoteConnection*> OwnConnections(NMClient* objects, const std::string& name,
                                                const std::string* interfaceName);

// Inside a call: replaces our connection of the profile's name bound to the
// interface, keeping its UUID, else adds one saved to disk; private to the
// account when one is given. 0 or a WLAN error number.
uint32_t WriteSecureConnection(NetworkManagerClient& client, const SecureNetworkProfile& profile,
                               const std::string& interfaceName, const std::string& caFile,
                               const EapUserCredentials& credentials, const std::string& account);
