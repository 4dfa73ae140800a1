/* The WLAN provider library (libnvxwlan.so) that the program loads from its
 * folder at run time. It offers the nine calls of the Windows WLAN API the
 * program relies on, under their Windows names and in their shape, with
 * plain C types: 32-bit numbers for DWORD and BOOL, UTF-16 code units for
 * wide characters, 16 raw bytes for an interface GUID. Every call but
 * WlanFreeMemory returns 0 on success or a Windows error number. Memory a
 * call hands out is released with WlanFreeMemory. */
#pragma once

#include <stdint.h>

#define NVXWLAN_LIBRARY_NAME "libnvxwlan.so"

#define NVXWLAN_API __attribute__((visibility("default")))

/* Error numbers, as Windows numbers them. */
#define NVXWLAN_ERROR_SUCCESS 0u
#define NVXWLAN_ERROR_ACCESS_DENIED 5u
#define NVXWLAN_ERROR_INVALID_HANDLE 6u
#define NVXWLAN_ERROR_NOT_ENOUGH_MEMORY 8u
#define NVXWLAN_ERROR_WRITE_FAULT 29u
#define NVXWLAN_ERROR_NOT_SUPPORTED 50u
#define NVXWLAN_ERROR_INVALID_PARAMETER 87u
#define NVXWLAN_ERROR_ALREADY_EXISTS 183u
#define NVXWLAN_ERROR_SERVICE_NOT_ACTIVE 1062u
#define NVXWLAN_ERROR_NOT_FOUND 1168u
#define NVXWLAN_ERROR_BAD_PROFILE 1206u
#define NVXWLAN_ERROR_INVALID_STATE 5023u

/* Reason codes of WlanSetProfile. */
#define NVXWLAN_REASON_CODE_SUCCESS 0u
#define NVXWLAN_REASON_CODE_UNKNOWN 0x10001u

/* Access rights WlanGetProfile reports. */
#define NVXWLAN_WRITE_ACCESS 0x00070023u

#define NVXWLAN_MAX_NAME_LENGTH 256
#define NVXWLAN_MAX_SSID_LENGTH 32

#ifdef __cplusplus
extern "C" {
#endif

typedef enum WLAN_INTERFACE_STATE {
    wlan_interface_state_not_ready = 0,
    wlan_interface_state_connected = 1,
    wlan_interface_state_ad_hoc_network_formed = 2,
    wlan_interface_state_disconnecting = 3,
    wlan_interface_state_disconnected = 4,
    wlan_interface_state_associating = 5,
    wlan_interface_state_discovering = 6,
    wlan_interface_state_authenticating = 7
} WLAN_INTERFACE_STATE;

/* Only the current connection is asked for. */
typedef enum WLAN_INTF_OPCODE { wlan_intf_opcode_current_connection = 7 } WLAN_INTF_OPCODE;

typedef enum WLAN_OPCODE_VALUE_TYPE {
    wlan_opcode_value_type_query_only = 0,
    wlan_opcode_value_type_set_by_group_policy = 1,
    wlan_opcode_value_type_set_by_user = 2,
    wlan_opcode_value_type_invalid = 3
} WLAN_OPCODE_VALUE_TYPE;

typedef struct WLAN_INTERFACE_INFO {
    uint8_t InterfaceGuid[16];
    uint16_t strInterfaceDescription[NVXWLAN_MAX_NAME_LENGTH]; /* NUL-terminated */
    uint32_t isState;                                          /* a WLAN_INTERFACE_STATE */
} WLAN_INTERFACE_INFO;

typedef struct WLAN_INTERFACE_INFO_LIST {
    uint32_t dwNumberOfItems;
    uint32_t dwIndex;
    /* dwNumberOfItems records: the block is allocated past this one. */
    WLAN_INTERFACE_INFO InterfaceInfo[1];
} WLAN_INTERFACE_INFO_LIST;

typedef struct DOT11_SSID {
    /* As the driver reports it: may lie outside 1 to 32. */
    uint32_t uSSIDLength;
    uint8_t ucSSID[NVXWLAN_MAX_SSID_LENGTH];
} DOT11_SSID;

typedef struct WLAN_ASSOCIATION_ATTRIBUTES {
    DOT11_SSID dot11Ssid;
    uint8_t dot11Bssid[6];
} WLAN_ASSOCIATION_ATTRIBUTES;

typedef struct WLAN_CONNECTION_ATTRIBUTES {
    uint32_t isState; /* a WLAN_INTERFACE_STATE */
    WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
} WLAN_CONNECTION_ATTRIBUTES;

/* Client versions 1 and 2 are accepted; the handle serves the calls below. */
NVXWLAN_API uint32_t WlanOpenHandle(uint32_t dwClientVersion, void* pReserved, uint32_t* pdwNegotiatedVersion,
                                    void** phClientHandle);
NVXWLAN_API uint32_t WlanCloseHandle(void* hClientHandle, void* pReserved);
/* The interfaces in the service's order. */
NVXWLAN_API uint32_t WlanEnumInterfaces(void* hClientHandle, void* pReserved,
                                        WLAN_INTERFACE_INFO_LIST** ppInterfaceList);
/* For wlan_intf_opcode_current_connection: a WLAN_CONNECTION_ATTRIBUTES. */
NVXWLAN_API uint32_t WlanQueryInterface(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t OpCode,
                                        void* pReserved, uint32_t* pdwDataSize, void** ppData,
                                        uint32_t* pWlanOpcodeValueType);
/* Creates the profile named inside the document, or replaces it when
 * bOverwrite is non-zero. */
NVXWLAN_API uint32_t WlanSetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, uint32_t dwFlags,
                                    const uint16_t* strProfileXml, const uint16_t* strAllUserProfileSecurity,
                                    uint32_t bOverwrite, void* pReserved, uint32_t* pdwReasonCode);
NVXWLAN_API uint32_t WlanGetProfile(void* hClientHandle, const uint8_t* pInterfaceGuid, const uint16_t* strProfileName,
                                    void* pReserved, uint16_t** pstrProfileXml, uint32_t* pdwFlags,
                                    uint32_t* pdwGrantedAccess);
NVXWLAN_API uint32_t WlanDeleteProfile(void* hClientHandle, const uint8_t* pInterfaceGuid,
                                       const uint16_t* strProfileName, void* pReserved);
NVXWLAN_API uint32_t WlanSetProfileEapXmlUserData(void* hClientHandle, const uint8_t* pInterfaceGuid,
                                                  const uint16_t* strProfileName, uint32_t dwFlags,
                                                  const uint16_t* strEapXmlUserData, void* pReserved);
NVXWLAN_API void WlanFreeMemory(void* pMemory);

/* Optional calls beyond the WLAN API: a provider may leave them out, and the
 * binding then does without. */
/* The profiles written on this handle from now on belong to that local
 * account alone (its name, UTF-8). */
NVXWLAN_API uint32_t NvxWlanSetProfileUser(void* hClientHandle, const char* szAccountName);
/* Deletes the named profile from every interface the service knows it on,
 * also those of adapters not plugged in; 0 once none is left. */
NVXWLAN_API uint32_t NvxWlanDeleteProfileEverywhere(void* hClientHandle, const uint16_t* strProfileName);
/* The calls on this handle from now on share the provider's bound with the
 * opening of the handle: each gets only what is left of one bound counted
 * from when WlanOpenHandle began, so one operation of several calls ends
 * within a single bound. */
NVXWLAN_API uint32_t NvxWlanShareBound(void* hClientHandle);

/* The entry points as the binding resolves them by name. */
typedef uint32_t (*WlanOpenHandleFn)(uint32_t, void*, uint32_t*, void**);
typedef uint32_t (*WlanCloseHandleFn)(void*, void*);
typedef uint32_t (*WlanEnumInterfacesFn)(void*, void*, WLAN_INTERFACE_INFO_LIST**);
typedef uint32_t (*WlanQueryInterfaceFn)(void*, const uint8_t*, uint32_t, void*, uint32_t*, void**, uint32_t*);
typedef uint32_t (*WlanSetProfileFn)(void*, const uint8_t*, uint32_t, const uint16_t*, const uint16_t*, uint32_t, void*,
                                     uint32_t*);
typedef uint32_t (*WlanGetProfileFn)(void*, const uint8_t*, const uint16_t*, void*, uint16_t**, uint32_t*, uint32_t*);
typedef uint32_t (*WlanDeleteProfileFn)(void*, const uint8_t*, const uint16_t*, void*);
typedef uint32_t (*WlanSetProfileEapXmlUserDataFn)(void*, const uint8_t*, const uint16_t*, uint32_t, const uint16_t*,
                                                   void*);
typedef void (*WlanFreeMemoryFn)(void*);
typedef uint32_t (*NvxWlanSetProfileUserFn)(void*, const char*);
typedef uint32_t (*NvxWlanDeleteProfileEverywhereFn)(void*, const uint16_t*);
typedef uint32_t (*NvxWlanShareBoundFn)(void*);

#ifdef __cplusplus
}

#include <type_traits>

// The pointer types must stay those of the declarations.
static_assert(std::is_same_v<WlanOpenHandleFn, decltype(&WlanOpenHandle)>);
static_assert(std::is_same_v<WlanCloseHandleFn, decltype(&WlanCloseHandle)>);
static_assert(std::is_same_v<WlanEnumInterfacesFn, decltype(&WlanEnumInterfaces)>);
static_assert(std::is_same_v<WlanQueryInterfaceFn, decltype(&WlanQueryInterface)>);
static_assert(std::is_same_v<WlanSetProfileFn, decltype(&WlanSetProfile)>);
static_assert(std::is_same_v<WlanGetProfileFn, decltype(&WlanGetProfile)>);
static_assert(std::is_same_v<WlanDeleteProfileFn, decltype(&WlanDeleteProfile)>);
static_assert(std::is_same_v<WlanSetProfileEapXmlUserDataFn, decltype(&WlanSetProfileEapXmlUserData)>);
static_assert(std::is_same_v<WlanFreeMemoryFn, decltype(&WlanFreeMemory)>);
static_assert(std::is_same_v<NvxWlanSetProfileUserFn, decltype(&NvxWlanSetProfileUser)>);
static_assert(std::is_same_v<NvxWlanDeleteProfileEverywhereFn, decltype(&NvxWlanDeleteProfileEverywhere)>);
static_assert(std::is_same_v<NvxWlanShareBoundFn, decltype(&NvxWlanShareBound)>);
#endif
