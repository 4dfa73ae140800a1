#include "platform/wlan/provider_arguments.h"

namespace {

uint32_t ValidWhen(bool valid)
{
    return valid ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_INVALID_PARAMETER;
}

}  // namespace

uint32_t CheckOpenHandleArguments(uint32_t clientVersion, const void* reserved, const uint32_t* negotiatedVersion,
                                  void* const* clientHandle)
{
    return ValidWhen(clientVersion >= 1 && clientVersion <= 2 && !reserved && negotiatedVersion && clientHandle);
}

uint32_t CheckEnumInterfacesArguments(const void* reserved, WLAN_INTERFACE_INFO_LIST* const* interfaceList)
{
    return ValidWhen(!reserved && interfaceList);
}

uint32_t CheckQueryInterfaceArguments(const uint8_t* interfaceGuid, uint32_t opCode, const void* reserved,
                                      const uint32_t* dataSize, void* const* data)
{
    if (!interfaceGuid || reserved || !dataSize || !data)
        return NVXWLAN_ERROR_INVALID_PARAMETER;
    return opCode == wlan_intf_opcode_current_connection ? NVXWLAN_ERROR_SUCCESS : NVXWLAN_ERROR_NOT_SUPPORTED;
}

uint32_t CheckSetProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileXml, const void* reserved,
                                  uint32_t* reasonCode)
{
    if (!interfaceGuid || !profileXml || reserved || !reasonCode)
        return NVXWLAN_ERROR_INVALID_PARAMETER;
    *reasonCode = NVXWLAN_REASON_CODE_SUCCESS;
    return NVXWLAN_ERROR_SUCCESS;
}

uint32_t CheckGetProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileName, const void* reserved,
                                  uint16_t* const* profileXml)
{
    return ValidWhen(interfaceGuid && profileName && !reserved && profileXml);
}

uint32_t CheckDeleteProfileArguments(const uint8_t* interfaceGuid, const uint16_t* profileName, const void* reserved)
{
    return ValidWhen(interfaceGuid && profileName && !reserved);
}

uint32_t CheckSetProfileEapXmlUserDataArguments(const uint8_t* interfaceGuid, const uint16_t* profileName,
                                                const uint16_t* eapXmlUserData, const void* reserved)
{
    return ValidWhen(interfaceGuid && profileName && eapXmlUserData && *eapXmlUserData && !reserved);
}
