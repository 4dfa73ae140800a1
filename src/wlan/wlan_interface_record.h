#pragma once
// One wireless interface as the WLAN service lists it.
#include <cstdint>
#include <string>

#include "platform/wlan/interface_guid.h"

struct WlanInterfaceRecord {
    InterfaceGuid guid{};
    // Up to the first NUL of the service's 256-unit field.
    std::u16string description{};
    // A WLAN_INTERFACE_STATE.
    std::uint32_t state = 0;
};
