#include "platform/wlan/provider_location.h"

#include <dlfcn.h>

namespace {

// Its address tells dladdr which file this code was loaded from.
const char kAnchor = 0;

}  // namespace

std::filesystem::path ProviderFolder()
{
    Dl_info info{};
    if (!::dladdr(&kAnchor, &info) || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}
