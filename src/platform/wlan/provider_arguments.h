#pragma once
// The checks the C interface sets on each call's arguments, the same for
// every provider: NVXWLAN_ERROR_SUCCESS when the call may go on, otherwise
// the answer to give. None of them looks at the client handle; each
// provider knows its own handles.
#include <cstdint>

#include "platform/wlan/nvxwlan.h"

uint32_t CheckOpenHandleArguments(uint32_t clientVersion, const void* reserved, const uint32_t* negotiatedVersion,
                                  void* const* clientHandle);
uint32_t CheckEnumInterfacesArguments(const void* reserved, WLAN_INTERFACE_INFO_LIST* const* interfaceList);
uint32_t CheckQueryInterfaceArguments(const uint8_t* interfaceGuid, uint32_t opCode, const void* reserved,
                                      const uint32_t* dataSize, void* const* data);
// Also starts the reason code at success, as every later answer expects.
uint32_t CheckSetProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileXml, const void* reserved,
                                  uint32_t* reasonCode);
uint32_t CheckGetProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileName, const void* reserved,
                                  uint16_t* const* profileXml);
uint32_t CheckDeleteProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileName, const void* reserved);
// The EAP user data may not be empty.
uint32_t CheckSetProfileEapXmlUserDataArguments(const uint8_t* interfaceGuid, const uint16_t* profileName,
                                                const uint16_t* eapXmlUserData, const void* reserved);

// WlanCloseHandle over a provider's table of open handles, keyed by the
// handle's value.
template <typename OpenHandles>
uint32_t CloseClientHandle(OpenHandles& handles, void* clientHandle, const void* reserved)
{
    if (reserved)
        return NVXWLAN_ERROR_INVALID_PARAMETER;
    return handles.erase(reinterpret_cast<std::uintptr_t>(clientHandle)) ? NVXWLAN_ERROR_SUCCESS
                                                                         : NVXWLAN_ERROR_INVALID_HANDLE;
}
