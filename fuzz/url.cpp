// Configured and downloaded addresses: the request target split from any
// text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "http/http_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string url = InputText(data, size);
    HttpTarget target;
    // Empty text is the one input that may be refused, and the return below keeps the checks off a
    // target that was not filled.
    Require(target.ParseTarget(url) == !url.empty(), "a URL refused that is not empty");
    if (url.empty())
        return 0;
    Require(target.scheme == HttpTarget::kHttp || target.scheme == HttpTarget::kHttps, "an unknown scheme");
    Require(target.port > 0, "a target without a port to connect to");
    Require(target.host.find_first_of(u"/:") == std::u16string::npos, "a host holding a separator");
    // The path is held without its leading slash, so for "a/b" the URL must end in "/a/b".
    Require(target.path.empty() || url.ends_with(u"/" + target.path), "a path that is not the URL's end");
    return 0;
}
