#include "platform/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The library's name as the linker would have recorded it.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

template <typename Function>
bool Resolve(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(module, name));
    return function != nullptr;
}

bool ResolveAll(void* module, CurlLibrary& curl)
{
    return Resolve(module, "curl_global_init", curl.global_init) && Resolve(module, "curl_easy_init", curl.easy_init) &&
           Resolve(module, "curl_easy_setopt", curl.easy_setopt) &&
           Resolve(module, "curl_easy_getinfo", curl.easy_getinfo) &&
           Resolve(module, "curl_easy_cleanup", curl.easy_cleanup) &&
           Resolve(module, "curl_easy_strerror", curl.easy_strerror) &&
           Resolve(module, "curl_multi_init", curl.multi_init) &&
           Resolve(module, "curl_multi_add_handle", curl.multi_add_handle) &&
           Resolve(module, "curl_multi_remove_handle", curl.multi_remove_handle) &&
           Resolve(module, "curl_multi_perform", curl.multi_perform) &&
           Resolve(module, "curl_multi_poll", curl.multi_poll) &&
           Resolve(module, "curl_multi_wakeup", curl.multi_wakeup) &&
           Resolve(module, "curl_multi_info_read", curl.multi_info_read) &&
           Resolve(module, "curl_multi_cleanup", curl.multi_cleanup) &&
           Resolve(module, "curl_slist_append", curl.slist_append) &&
           Resolve(module, "curl_slist_free_all", curl.slist_free_all) && Resolve(module, "curl_url", curl.url) &&
           Resolve(module, "curl_url_set", curl.url_set) && Resolve(module, "curl_url_cleanup", curl.url_cleanup);
}

}  // namespace

const CurlLibrary* LoadCurlLibrary()
{
    static std::once_flag once;
    static CurlLibrary curl;
    static bool loaded = false;
    std::call_once(once, [] {
        // Kept for the rest of the process, as a linked library would be.
        void* module = ::dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
        loaded = module && ResolveAll(module, curl) && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return loaded ? &curl : nullptr;
}
