#pragma once
// What every provider shares at its C boundary: arguments as they arrive
// (NUL-terminated UTF-16) and the blocks it hands out, which the caller
// releases with WlanFreeMemory (std::free).
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "platform/protect_memory.h"
#include "platform/wlan/nvxwlan.h"

// A UTF-16 argument as UTF-8.
std::string Utf8Argument(const uint16_t* text);
// The same for an argument that holds a secret: no copy is freed unwiped.
SecretUtf8 SecretUtf8Argument(const uint16_t* text);

// A NUL-terminated UTF-16 copy of the UTF-8 text; null when out of memory.
uint16_t* NewWideText(std::string_view utf8);
// Hands out a profile document as WlanGetProfile reports it: a copy the
// caller frees, no flags, and the right to write the profile.
uint32_t HandOutProfile(std::string_view xml, uint16_t** profileXml, uint32_t* flags, uint32_t* grantedAccess);

// A zeroed list with room for that many interfaces; null when out of memory.
WLAN_INTERFACE_INFO_LIST* NewInterfaceList(std::size_t count);
// One entry of that list: the GUID derived from the interface name, the
// description cut to what the record holds, the state.
void FillInterfaceInfo(WLAN_INTERFACE_INFO& info, std::string_view interfaceName, std::string_view description,
                       uint32_t state);

// Hands out the current connection as WlanQueryInterface reports it; the
// SSID length is kept as reported even when only 32 bytes fit.
uint32_t HandOutConnection(uint32_t state, std::string_view ssid, const uint8_t (&bssid)[6], uint32_t* pdwDataSize,
                           void** ppData, uint32_t* pWlanOpcodeValueType);

// Runs a call's body; nothing thrown leaves the library.
template <typename Body>
uint32_t GuardedCall(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
    }
}
