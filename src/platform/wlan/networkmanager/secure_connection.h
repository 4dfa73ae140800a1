#pragma once
// The NetworkManager connection that stands for a secure network profile:
// a system connection bound to one interface, WPA2-Enterprise with PEAP and
// MSCHAPv2, the server checked against a CA store and by name.
#include <NetworkManager.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/wlan/networkmanager/eap_user_credentials.h"
#include "platform/wlan/networkmanager/glib_pointers.h"
#include "platform/wlan/networkmanager/secure_profile.h"

// The CA store the server's certificate is checked against: the file the
// installation's "wlanCaCertificate" setting names, else the system store.
std::string SecureNetworkCaFile(const std::filesystem::path& installation);

// Whether the connection carries the mark of the connections this program
// makes.
bool IsOwnConnection(NMConnection* connection);

// The connection's settings as NetworkManager takes them over D-Bus, under
// that UUID, marked as ours and preferred over unmarked ones, with the
// user's identity, outer identity and password. The password is a
// system-owned secret: NetworkManager keeps it in its root-only keyfile and
// asks no secret agent for it. With an account, the connection is private
// to that local user, who like the owner of any private connection may read
// its secrets and change it through NetworkManager (settings.modify.own, the
// user at the screen); other local accounts cannot even list it. Without
// one, every local account can read its settings, the identity included,
// and its secrets only with settings.modify.system. Null, with a WLAN error number, when they cannot
// be made (the CA file is no certificate file, an account name NetworkManager
// does not take, or libnm refuses the result).
GVariantPointer BuildSecureConnection(const SecureNetworkProfile& profile, const std::string& interfaceName,
                                      const std::string& uuid, const std::string& caFile,
                                      const EapUserCredentials& credentials, const std::string& account,
                                      uint32_t& error);

// The connection as a profile document: its name, SSID and connection mode.
std::string DescribeAsProfileDocument(NMConnection* connection);
