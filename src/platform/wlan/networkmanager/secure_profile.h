#pragma once
// The part of a WLAN profile document this provider can carry over to a
// NetworkManager connection: an ESS network with WPA2-Enterprise (AES),
// PEAP with MSCHAPv2 inside, and server validation by server name. Any
// other document is refused whole, so nothing half-understood is installed,
// and above all never a PEAP network without server validation, which would
// hand the password's hash to any access point using the network's name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SecureNetworkProfile {
    std::string name;
    // The SSID's bytes: from its hex form when given, else its name as UTF-8.
    std::string ssid;
    bool hidden = false;
    bool autoConnect = true;
    // The server's certificate must name one of these hosts exactly...
    std::vector<std::string> serverNames;
    // ...or, when a pattern was given ("*.example.com" or
    // ".*\.example\.com"), one of these domains or a host inside them.
    bool serverNamesAreSuffixes = false;
};

// None for a document outside that subset (not well-formed, a DTD, another
// root, another security, server validation off or without server names,
// a server name that is no plain host name or one of those two patterns).
std::optional<SecureNetworkProfile> ParseSecureNetworkProfile(std::string_view document);
