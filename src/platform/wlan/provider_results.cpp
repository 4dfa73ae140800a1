#include "platform/wlan/provider_results.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "platform/wlan/interface_guid.h"

namespace {

// The text must be non-null and NUL-terminated. The view borrows the caller's memory and must not
// outlive it.
std::u16string_view WideView(const uint16_t* text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return {reinterpret_cast<const char16_t*>(text), length};
}

// Up to 255 code units and a NUL; a surrogate pair is never cut in half.
void CopyDescription(std::string_view description, uint16_t* target)
{
    std::u16string text = FromUtf8(description);
    if (text.size() >= NVXWLAN_MAX_NAME_LENGTH) {
        text.resize(NVXWLAN_MAX_NAME_LENGTH - 1);
        // A high surrogate in the last place has just lost its partner to the cut, so it goes too,
        // leaving 254 units.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    std::copy(text.begin(), text.end(), target);
    target[text.size()] = 0;
}

}  // namespace

std::string Utf8Argument(const uint16_t* text)
{
    return ToUtf8(WideView(text));
}

SecretUtf8 SecretUtf8Argument(const uint16_t* text)
{
    const std::u16string_view wide = WideView(text);
    SecretUtf8 utf8;
    // Room for the worst case up front (and past the in-object buffer), so
    // the text never moves.
    utf8.reserve(std::max<std::size_t>(wide.size() * 3, 32));
    // One code unit needs at most three bytes, and a surrogate pair needs four for its two units,
    // so the reserved size suffices.
    AppendUtf8(wide, utf8);
    return utf8;
}

uint16_t* NewWideText(std::string_view utf8)
{
    const std::u16string wide = FromUtf8(utf8);
    // Empty text still gets a block for its NUL, so null means only that memory ran out.
    auto* text = static_cast<uint16_t*>(std::malloc((wide.size() + 1) * sizeof(uint16_t)));
    if (!text)
        return nullptr;
    std::copy(wide.begin(), wide.end(), text);
    text[wide.size()] = 0;
    return text;
}

uint32_t HandOutProfile(std::string_view xml, uint16_t** profileXml, uint32_t* flags, uint32_t* grantedAccess)
{
    uint16_t* text = NewWideText(xml);
    if (!text)
        return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
    *profileXml = text;
    if (flags)
        *flags = 0;
    if (grantedAccess)
        *grantedAccess = NVXWLAN_WRITE_ACCESS;
    return NVXWLAN_ERROR_SUCCESS;
}

WLAN_INTERFACE_INFO_LIST* NewInterfaceList(std::size_t count)
{
    // The struct already contains one record, so three interfaces need two more. The zero case is
    // separate because count - 1 would wrap around to a huge size.
    const std::size_t extra = count == 0 ? 0 : count - 1;
    auto* list = static_cast<WLAN_INTERFACE_INFO_LIST*>(
        std::calloc(1, sizeof(WLAN_INTERFACE_INFO_LIST) + extra * sizeof(WLAN_INTERFACE_INFO)));
    if (list)
        list->dwNumberOfItems = static_cast<uint32_t>(count);
    return list;
}

void FillInterfaceInfo(WLAN_INTERFACE_INFO& info, std::string_view interfaceName, std::string_view description,
                       uint32_t state)
{
    const InterfaceGuid guid = InterfaceGuidFromName(interfaceName);
    std::copy(guid.begin(), guid.end(), info.InterfaceGuid);
    CopyDescription(description, info.strInterfaceDescription);
    info.isState = state;
}

uint32_t HandOutConnection(uint32_t state, std::string_view ssid, const uint8_t (&bssid)[6], uint32_t* pdwDataSize,
                           void** ppData, uint32_t* pWlanOpcodeValueType)
{
    auto* attributes = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(std::calloc(1, sizeof(WLAN_CONNECTION_ATTRIBUTES)));
    // The output parameters are untouched on this path.
    if (!attributes)
        return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
    attributes->isState = state;
    DOT11_SSID& target = attributes->wlanAssociationAttributes.dot11Ssid;
    // The length is reported as given, even when the copy below stops at 32 bytes: an SSID of 40
    // gives 40 here, so readers must bound it themselves.
    target.uSSIDLength = static_cast<uint32_t>(ssid.size());
    std::memcpy(target.ucSSID, ssid.data(), std::min(ssid.size(), sizeof target.ucSSID));
    // The parameter is a reference to an array, so sizeof gives its 6 bytes; with a plain pointer
    // it would give the pointer's size.
    std::memcpy(attributes->wlanAssociationAttributes.dot11Bssid, bssid, sizeof bssid);
    *pdwDataSize = sizeof(WLAN_CONNECTION_ATTRIBUTES);
    *ppData = attributes;
    if (pWlanOpcodeValueType)
        *pWlanOpcodeValueType = wlan_opcode_value_type_query_only;
    return NVXWLAN_ERROR_SUCCESS;
}
