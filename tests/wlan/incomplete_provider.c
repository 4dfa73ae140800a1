/* A provider whose service lists one interface, connected to "Davidudi"
 * through 00:1A:2B:3C:4D:5E. Built with WITHOUT_<entry point> it lacks that
 * entry point, and nothing else. Built with ENUMERATION_FAILS it has every
 * entry point, but the service cannot list its interfaces. */
#include <stdlib.h>
#include <string.h>

#include "platform/wlan/nvxwlan.h"

#ifndef WITHOUT_WlanOpenHandle
/* Answers WLAN calls with fixed results, so a caller can be run against a provider that lacks one
   function or fails at one step. Opening hands out a handle that the other calls ignore, and no
   call changes what a later one returns. The interface list and the connection attributes are heap
   blocks that pass to the caller, who gives them back through WlanFreeMemory. */
uint32_t WlanOpenHandle(uint32_t dwClientVersion, void* pReserved, uint32_t* pdwNegotiatedVersion,
                        void** phClientHandle)
{
    /* Only the address matters: it is non-null and stays valid for as long as the library is
       loaded. Each open returns the same one, so closing has nothing to release. */
    static int client;
    (void)pReserved;
    *pdwNegotiatedVersion = dwClientVersion;
    *phClientHandle = &client;
    return NVXWLAN_ERROR_SUCCESS;
}
#endif

#ifndef WITHOUT_WlanCloseHandle
uint32_t WlanCloseHandle(void* hClientHandle, void* pReserved)
{
    (void)hClientHandle;
    (void)pReserved;
    return NVXWLAN_ERROR_SUCCESS;
}
#endif

#ifndef WITHOUT_WlanEnumInterfaces
uint32_t WlanEnumInterfaces(void* hClientHandle, void* pReserved, WLAN_INTERFACE_INFO_LIST** ppInterfaceList)
{
    (void)hClientHandle;
    (void)pReserved;
#ifdef ENUMERATION_FAILS
    (void)ppInterfaceList;
    /* The list pointer is left untouched, so a caller gets no block to free on this path. */
    return NVXWLAN_ERROR_SERVICE_NOT_ACTIVE;
#else
    /* It comes from the heap because WlanFreeMemory passes it to free. The zero fill leaves the
       fields not set below, the GUID among them, at zero. */
    WLAN_INTERFACE_INFO_LIST* list = calloc(1, sizeof *list);
    if (!list)
        return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
    list->dwNumberOfItems = 1;
    list->InterfaceInfo[0].isState = wlan_interface_state_connected;
    *ppInterfaceList = list;
    return NVXWLAN_ERROR_SUCCESS;
#endif
}
#endif

#ifndef WITHOUT_WlanQueryInterface
/* The opcode is not looked at: any query gets the connection attributes. */
uint32_t WlanQueryInterface(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t OpCode, void* pReserved,
                            uint32_t* pdwDataSize, void** ppData, uint32_t* pWlanOpcodeValueType)
{
    static const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    (void)hClientHandle;
    (void)pInterfaceGuid;
    (void)OpCode;
    (void)pReserved;
    (void)pWlanOpcodeValueType;
    WLAN_CONNECTION_ATTRIBUTES* attributes = calloc(1, sizeof *attributes);
    if (!attributes)
        return NVXWLAN_ERROR_NOT_ENOUGH_MEMORY;
    attributes->isState = wlan_interface_state_connected;
    /* The SSID is counted, not terminated: "Davidudi" has 8 bytes, and the copy below takes those
       8 without the closing zero. */
    attributes->wlanAssociationAttributes.dot11Ssid.uSSIDLength = 8;
    memcpy(attributes->wlanAssociationAttributes.dot11Ssid.ucSSID, "Davidudi", 8);
    memcpy(attributes->wlanAssociationAttributes.dot11Bssid, bssid, sizeof bssid);
    *pdwDataSize = sizeof *attributes;
    *ppData = attributes;
    return NVXWLAN_ERROR_SUCCESS;
}
#endif

#ifndef WITHOUT_WlanSetProfile
/* Reports success but keeps nothing, so WlanGetProfile and WlanDeleteProfile still find no profile
   afterwards. */
uint32_t WlanSetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t dwFlags,
                        const uint16_t* strProfileXml, const uint16_t* strAllUserProfileSecurity, uint32_t bOverwrite,
                        void* pReserved, uint32_t* pdwReasonCode)
{
    (void)hClientHandle;
    (void)pInterfaceGuid;
    (void)dwFlags;
    (void)strProfileXml;
    (void)strAllUserProfileSecurity;
    (void)bOverwrite;
    (void)pReserved;
    *pdwReasonCode = NVXWLAN_REASON_CODE_SUCCESS;
    return NVXWLAN_ERROR_SUCCESS;
}
#endif

#ifndef WITHOUT_WlanGetProfile
uint32_t WlanGetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                        void* pReserved, uint16_t** pstrProfileXml, uint32_t* pdwFlags, uint32_t* pdwGrantedAccess)
{
    (void)hClientHandle;
    (void)pInterfaceGuid;
    (void)strProfileName;
    (void)pReserved;
    (void)pstrProfileXml;
    (void)pdwFlags;
    (void)pdwGrantedAccess;
    /* None of the output arguments is written, so they hold nothing to read or free after this
       result. */
    return NVXWLAN_ERROR_NOT_FOUND;
}
#endif

#ifndef WITHOUT_WlanDeleteProfile
uint32_t WlanDeleteProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                           void* pReserved)
{
    (void)hClientHandle;
    (void)pInterfaceGuid;
    (void)strProfileName;
    (void)pReserved;
    return NVXWLAN_ERROR_NOT_FOUND;
}
#endif

#ifndef WITHOUT_WlanSetProfileEapXmlUserData
uint32_t WlanSetProfileEapXmlUserData(void* hClientHandle, const uint8_t* pInterfaceGuid,
                                      const uint16_t* strProfileName, uint32_t dwFlags,
                                      const uint16_t* strEapXmlUserData, void* pReserved)
{
    (void)hClientHandle;
    (void)pInterfaceGuid;
    (void)strProfileName;
    (void)dwFlags;
    (void)strEapXmlUserData;
    (void)pReserved;
    return NVXWLAN_ERROR_SUCCESS;
}
#endif

#ifndef WITHOUT_WlanFreeMemory
/* Takes the blocks from WlanEnumInterfaces and WlanQueryInterface; null is allowed, as free
   ignores it. */
void WlanFreeMemory(void* pMemory)
{
    free(pMemory);
}
#endif
