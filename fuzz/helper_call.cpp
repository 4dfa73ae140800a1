// The helper's decoding of a call from the bus: any serialised arguments
// under any method's signature, for every method name and an unknown one.
// A decoded call keeps within its bounds; nothing else is ever accepted.
#include <fuzzer/FuzzedDataProvider.h>

#include <gio/gio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "helper/call_arguments.h"

namespace {

constexpr std::array kMethods{"InstallDashboard", "UpdateDashboard", "SaveConfig",   "UpdateHotspotList",
                              "WriteInfoPage",    "GetStoredUser",   "LogIn",        "LinkLogIn",
                              "ProvisionSecureNetwork", "RemoveSecureNetwork", "WriteFile"};
// Chosen independently of the method, so a method also meets arguments of a type meant for
// another: 11 names by 7 signatures give 77 pairs.
constexpr std::array kSignatures{"()", "(ay)", "(s)", "(ss)", "(ayss)", "(u)", "(sv)"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The provider takes integers from the end of the input and strings from the front. An input
    // ending in the bytes 2, 12 picks method 12 % 11 = 1, "UpdateDashboard", and signature 2,
    // "(s)"; the bytes before them become the arguments.
    const char* method = kMethods[input.ConsumeIntegralInRange<std::size_t>(0, kMethods.size() - 1)];
    const char* signature = kSignatures[input.ConsumeIntegralInRange<std::size_t>(0, kSignatures.size() - 1)];
    const std::string serialised = input.ConsumeRemainingBytesAsString();
    GBytes* bytes = g_bytes_new(serialised.data(), serialised.size());
    // FALSE marks the bytes as untrusted, so GVariant checks them as they are read and gives
    // default values for malformed parts. Sinking the floating reference makes it ours, to be
    // released at the end.
    GVariant* parameters = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(signature), bytes, FALSE));
    g_bytes_unref(bytes);

    std::string problem;
    const auto call = DecodeHelperCall(method, parameters, problem);
    // Exactly one of the two must hold: a call with an empty problem, or no call with a reason
    // given.
    Require(!call == !problem.empty(), "a call both decoded and refused, or neither");
    if (call) {
        Require(call->ssid.size() <= kMaxSsidBytes, "a network name past its bound");
        Require(call->apMac.size() <= kMaxAccessPointChars, "an access point past its bound");
        Require(call->link.size() <= kMaxLinkChars, "a link past its bound");
        Require(call->user.size() <= kMaxCredentialChars && call->password.size() <= kMaxCredentialChars,
                "credentials past their bound");
        Require(ActionOf(call->method) != nullptr, "a call no action guards");
    }
    g_variant_unref(parameters);
    return 0;
}
