// Both providers answer a call's bad arguments alike, before they look at
// the handle: the NetworkManager provider loaded without any bus, the
// simulator without its state file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wlan/nvxwlan.h"
#include "support/wlan_provider_entries.h"

namespace {

using Provider = WlanProviderEntries;

// Runs one table of calls against both WLAN providers and expects the same answer from each. A row
// is a function that calls one provider entry with one flaw in its arguments, or with none but the
// unknown handle. Since the handle is unknown throughout, "invalid parameter" or "not supported"
// shows that the arguments were judged first, and "invalid handle" shows that they passed. The
// output variables are shared by all rows and both providers, so the null checks after each run
// cover every call made so far.
struct Case {
    const char* what;
    std::function<uint32_t(const Provider&)> call;
    uint32_t answer;
};

TEST(ProviderArguments, BothProvidersRefuseTheSameArgumentsBeforeTheHandle)
{
    // No provider ever gave out this handle: every answer other than
    // "invalid handle" comes from the argument checks.
    void* const unknown = reinterpret_cast<void*>(0x7fff0001);
    int reserved = 0;
    uint32_t version = 0;
    void* handle = nullptr;
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    uint32_t size = 0;
    void* data = nullptr;
    uint32_t reason = 0;
    uint16_t* xml = nullptr;
    const uint8_t guid[16] = {};
    // Any non-empty, terminated text will do here. It serves as profile name, profile document and
    // EAP data alike, because the handle is refused before the contents matter.
    const uint16_t name[] = {'N', 'e', 't', 0};
    const uint16_t empty[] = {0};
    const uint32_t query = wlan_intf_opcode_current_connection;
    const uint32_t invalid = NVXWLAN_ERROR_INVALID_PARAMETER;
    const uint32_t unknownHandle = NVXWLAN_ERROR_INVALID_HANDLE;
    const std::vector<Case> cases = {
        {"open: version 0", [&](const Provider& p) { return p.openHandle(0, nullptr, &version, &handle); }, invalid},
        {"open: version 3", [&](const Provider& p) { return p.openHandle(3, nullptr, &version, &handle); }, invalid},
        {"open: reserved", [&](const Provider& p) { return p.openHandle(1, &reserved, &version, &handle); }, invalid},
        {"open: no version out", [&](const Provider& p) { return p.openHandle(2, nullptr, nullptr, &handle); },
         invalid},
        {"open: no handle out", [&](const Provider& p) { return p.openHandle(2, nullptr, &version, nullptr); },
         invalid},
        {"close: reserved", [&](const Provider& p) { return p.closeHandle(unknown, &reserved); }, invalid},
        {"close: unknown", [&](const Provider& p) { return p.closeHandle(unknown, nullptr); }, unknownHandle},
        {"enum: reserved", [&](const Provider& p) { return p.enumInterfaces(unknown, &reserved, &list); }, invalid},
        {"enum: no list out", [&](const Provider& p) { return p.enumInterfaces(unknown, nullptr, nullptr); }, invalid},
        {"enum: unknown", [&](const Provider& p) { return p.enumInterfaces(unknown, nullptr, &list); }, unknownHandle},
        {"query: no GUID",
         [&](const Provider& p) { return p.queryInterface(unknown, nullptr, query, nullptr, &size, &data, nullptr); },
         invalid},
        {"query: no size out",
         [&](const Provider& p) { return p.queryInterface(unknown, guid, query, nullptr, nullptr, &data, nullptr); },
         invalid},
        {"query: another code, no data out",
         [&](const Provider& p) {
             // Two things are wrong here: the code is not the supported one and there is no place
             // for the data. The answer is "invalid parameter", while the next row, with the place
             // given, gets "not supported"; so pointers are checked before the code, and the code
             // before the handle.
             return p.queryInterface(unknown, guid, query + 1, nullptr, &size, nullptr, nullptr);
         },
         invalid},
        {"query: another code",
         [&](const Provider& p) { return p.queryInterface(unknown, guid, query + 1, nullptr, &size, &data, nullptr); },
         NVXWLAN_ERROR_NOT_SUPPORTED},
        {"set: no document",
         [&](const Provider& p) { return p.setProfile(unknown, guid, 0, nullptr, nullptr, 1, nullptr, &reason); },
         invalid},
        {"set: no reason out",
         [&](const Provider& p) { return p.setProfile(unknown, guid, 0, name, nullptr, 1, nullptr, nullptr); },
         invalid},
        {"set: unknown, the reason reset",
         [&](const Provider& p) {
             // Set to a value other than success, so that the check below can tell a reason the
             // provider reset from one it never touched.
             reason = 99;
             const uint32_t answer = p.setProfile(unknown, guid, 0, name, nullptr, 1, nullptr, &reason);
             // 0xdead is not the answer this row expects, so a reason left at 99 fails the row
             // even if the call itself answered correctly.
             return reason == NVXWLAN_REASON_CODE_SUCCESS ? answer : 0xdeadu;
         },
         unknownHandle},
        {"get: no name",
         [&](const Provider& p) { return p.getProfile(unknown, guid, nullptr, nullptr, &xml, nullptr, nullptr); },
         invalid},
        {"get: no document out",
         [&](const Provider& p) { return p.getProfile(unknown, guid, name, nullptr, nullptr, nullptr, nullptr); },
         invalid},
        {"delete: no GUID", [&](const Provider& p) { return p.deleteProfile(unknown, nullptr, name, nullptr); },
         invalid},
        {"delete: reserved", [&](const Provider& p) { return p.deleteProfile(unknown, guid, name, &reserved); },
         invalid},
        {"EAP: no name", [&](const Provider& p) { return p.setEapUserData(unknown, guid, nullptr, 0, name, nullptr); },
         invalid},
        {"EAP: empty data", [&](const Provider& p) { return p.setEapUserData(unknown, guid, name, 0, empty, nullptr); },
         invalid},
        {"EAP: unknown", [&](const Provider& p) { return p.setEapUserData(unknown, guid, name, 0, name, nullptr); },
         unknownHandle},
    };
    for (const char* path : {NVX_WLAN_NETWORKMANAGER, NVX_WLAN_SIMULATOR}) {
        SCOPED_TRACE(path);
        // RTLD_LOCAL keeps each library's symbols to itself, so the entries of one provider cannot
        // stand in for those of the other. RTLD_NOW makes an unresolved symbol fail here rather
        // than in the middle of a row.
        void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        Provider provider;
        // A fatal assertion inside ResolveEntries returns only from that function. Without this
        // wrapper the loop would go on to call entries that were never resolved.
        ASSERT_NO_FATAL_FAILURE(provider.ResolveEntries(module));
        for (const Case& c : cases)
            EXPECT_EQ(c.call(provider), c.answer) << c.what;
        // No row's call may succeed, so nothing may have been handed out: no handle was opened and
        // there is no memory to free.
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(xml, nullptr);
        ::dlclose(module);
    }
}

}  // namespace
