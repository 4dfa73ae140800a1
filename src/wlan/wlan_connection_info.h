#pragma once
// The connected wireless network as the WLAN binding reports it.
#include <string>

struct WlanConnectionInfo {
    // The network name, converted from the ANSI code page.
    std::u16string ssid;
    // The access point's BSSID: six upper-case hex pairs joined by colons.
    std::u16string apMac;
};
