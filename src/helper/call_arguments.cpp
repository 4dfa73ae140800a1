#include "helper/call_arguments.h"

#include <array>

#include "base/text.h"
#include "bus/helper_names.h"
#include "platform/protect_memory.h"

namespace {

struct MethodEntry {
    std::string_view name;
    HelperMethod method;
    const char* signature;
};

// A name absent here is answered with "no such method"; a new entry with arguments also needs a
// case in DecodeArguments, or its arguments would be dropped unread.
constexpr std::array kMethods{
    MethodEntry{"InstallDashboard", HelperMethod::InstallDashboard, "()"},
    MethodEntry{"UpdateDashboard", HelperMethod::UpdateDashboard, "()"},
    MethodEntry{"SaveConfig", HelperMethod::SaveConfig, "()"},
    MethodEntry{"UpdateHotspotList", HelperMethod::UpdateHotspotList, "()"},
    MethodEntry{"WriteInfoPage", HelperMethod::WriteInfoPage, "(ay)"},
    MethodEntry{"GetStoredUser", HelperMethod::GetStoredUser, "()"},
    MethodEntry{"LogIn", HelperMethod::LogIn, "(s)"},
    MethodEntry{"LinkLogIn", HelperMethod::LinkLogIn, "(ss)"},
    MethodEntry{"ProvisionSecureNetwork", HelperMethod::ProvisionSecureNetwork, "(ayss)"},
    MethodEntry{"RemoveSecureNetwork", HelperMethod::RemoveSecureNetwork, "()"},
};

// The child as text of at most maxChars UTF-16 units; false when longer
// or (with required) empty.
bool TakeText(GVariant* parameters, std::size_t index, std::size_t maxChars, bool required, std::u16string& text)
{
    GVariant* child = g_variant_get_child_value(parameters, index);
    gsize length = 0;
    const gchar* value = g_variant_get_string(child, &length);
    // A UTF-8 byte never makes more than one UTF-16 unit.
    bool fits = length <= maxChars * 3;
    // A UTF-16 unit takes at most three UTF-8 bytes: with maxChars 64, text over 192 bytes cannot
    // fit and is refused before it is converted.
    if (fits) {
        text = FromUtf8(std::string_view(value, length));
        fits = text.size() <= maxChars && (!required || !text.empty());
    }
    // value points into child, so the reference is dropped only after the conversion.
    g_variant_unref(child);
    return fits;
}

bool TakeBytes(GVariant* parameters, std::size_t index, std::size_t minBytes, std::size_t maxBytes, std::string& bytes)
{
    GVariant* child = g_variant_get_child_value(parameters, index);
    gsize length = 0;
    const void* data = g_variant_get_fixed_array(child, &length, 1);
    const bool fits = length >= minBytes && length <= maxBytes;
    if (fits)
        bytes.assign(static_cast<const char*>(data), length);
    g_variant_unref(child);
    return fits;
}

bool DecodeArguments(HelperCall& call, GVariant* parameters, std::string& problem)
{
    switch (call.method) {
    case HelperMethod::WriteInfoPage:
        if (!TakeBytes(parameters, 0, 1, kMaxSsidBytes, call.ssid))
            problem = "the network name must have 1 to 32 bytes";
        break;
    case HelperMethod::LogIn:
        // An empty access point passes, as required is false.
        if (!TakeText(parameters, 0, kMaxAccessPointChars, false, call.apMac))
            problem = "the access point is too long";
        break;
    case HelperMethod::LinkLogIn:
        if (!TakeText(parameters, 0, kMaxLinkChars, true, call.link))
            problem = "the link must have 1 to 8192 characters";
        else if (!TakeText(parameters, 1, kMaxAccessPointChars, false, call.apMac))
            problem = "the access point is too long";
        break;
    case HelperMethod::ProvisionSecureNetwork: {
        std::string guid;
        // Minimum and maximum are both 16, so the copy below fills the array exactly; 15 or 17
        // bytes are refused.
        if (!TakeBytes(parameters, 0, call.interfaceGuid.size(), call.interfaceGuid.size(), guid))
            problem = "the interface must be named by its 16 bytes";
        else if (!TakeText(parameters, 1, kMaxCredentialChars, true, call.user) ||
                 !TakeText(parameters, 2, kMaxCredentialChars, true, call.password))
            problem = "user name and password must have 1 to 256 characters";
        else
            std::copy(guid.begin(), guid.end(), call.interfaceGuid.begin());
        break;
    }
    default: break;
    }
    // Success is read from problem, so it must come in empty: text left from an earlier call would
    // make good arguments fail.
    return problem.empty();
}

}  // namespace

// Runs for a refused call as well, so a user name decoded before a bad password is wiped too.
HelperCall::~HelperCall()
{
    WipeString(user);
    WipeString(password);
}

std::unique_ptr<HelperCall> DecodeHelperCall(std::string_view method, GVariant* parameters, std::string& problem)
{
    for (const MethodEntry& entry : kMethods) {
        if (entry.name != method)
            continue;
        // The whole tuple must match: for LogIn, "(s)" passes while "(ss)" is refused.
        if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(entry.signature))) {
            problem = "the arguments must be " + std::string(entry.signature);
            return nullptr;
        }
        auto call = std::make_unique<HelperCall>();
        call->method = entry.method;
        if (!DecodeArguments(*call, parameters, problem))
            return nullptr;
        return call;
    }
    problem = "no such method";
    return nullptr;
}

const char* ActionOf(HelperMethod method)
{
    switch (method) {
    case HelperMethod::GetStoredUser:
    case HelperMethod::LogIn:
    case HelperMethod::LinkLogIn: return kLoginAction;
    case HelperMethod::ProvisionSecureNetwork:
    case HelperMethod::RemoveSecureNetwork: return kSecureNetworkAction;
    // Also catches a method added without a case, so one that needs another action must be listed
    // above.
    default: return kContentAction;
    }
}

bool ActionAsksAdministrator(HelperMethod method)
{
    return ActionOf(method) == kSecureNetworkAction;
}
