#pragma once
// A WLAN provider's entry points, looked up in a loaded provider library.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "platform/wlan/nvxwlan.h"

struct WlanProviderEntries {
    WlanOpenHandleFn openHandle = nullptr;
    WlanCloseHandleFn closeHandle = nullptr;
    WlanEnumInterfacesFn enumInterfaces = nullptr;
    WlanQueryInterfaceFn queryInterface = nullptr;
    WlanSetProfileFn setProfile = nullptr;
    WlanGetProfileFn getProfile = nullptr;
    WlanDeleteProfileFn deleteProfile = nullptr;
    WlanSetProfileEapXmlUserDataFn setEapUserData = nullptr;
    WlanFreeMemoryFn freeMemory = nullptr;

    // Fails the test for an entry point the module lacks.
    void ResolveEntries(void* module)
    {
        Resolve(module, "WlanOpenHandle", openHandle);
        Resolve(module, "WlanCloseHandle", closeHandle);
        Resolve(module, "WlanEnumInterfaces", enumInterfaces);
        Resolve(module, "WlanQueryInterface", queryInterface);
        Resolve(module, "WlanSetProfile", setProfile);
        Resolve(module, "WlanGetProfile", getProfile);
        Resolve(module, "WlanDeleteProfile", deleteProfile);
        Resolve(module, "WlanSetProfileEapXmlUserData", setEapUserData);
        Resolve(module, "WlanFreeMemory", freeMemory);
    }

private:
    template <typename Entry>
    static void Resolve(void* module, const char* name, Entry& entry)
    {
        entry = reinterpret_cast<Entry>(::dlsym(module, name));
        ASSERT_NE(entry, nullptr) << name;
    }
};
