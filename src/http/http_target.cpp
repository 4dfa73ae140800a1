#include "http/http_target.h"

#include <climits>

#include "base/text.h"

bool SplitUrl(std::u16string_view url, std::u16string& scheme, std::u16string& host, int32_t& port,
              std::u16string& path)
{
    if (url.empty())
        return false;
    size_t hostStart = 0;
    const size_t separator = url.find(u"://");
    if (separator == std::u16string_view::npos) {
        scheme = u"http";
    } else {
        scheme = url.substr(0, separator);
        hostStart = separator + 3;
    }
    const size_t slash = url.find(u'/', hostStart);
    std::u16string_view hostPart;
    if (slash == std::u16string_view::npos) {
        hostPart = url.substr(hostStart);
        path.clear();
    } else {
        hostPart = url.substr(hostStart, slash - hostStart);
        path = url.substr(slash + 1);
    }
    const size_t colon = hostPart.find(u':');
    if (colon == std::u16string_view::npos) {
        port = -1;
    } else {
        int64_t value = 0;
        // Stops at the first character that is not a digit, so "80x" gives 80. The 64-bit value is
        // capped at INT_MAX before it can overflow, however many digits follow.
        for (size_t i = colon + 1; i < hostPart.size() && hostPart[i] >= u'0' && hostPart[i] <= u'9'; ++i)
            value = value >= INT_MAX ? INT_MAX : value * 10 + (hostPart[i] - u'0');
        port = int32_t(value > INT_MAX ? INT_MAX : value);
        hostPart = hostPart.substr(0, colon);
    }
    host = hostPart;
    return true;
}

bool HttpTarget::ParseTarget(std::u16string_view url)
{
    std::u16string schemeText;
    int32_t parsedPort = -1;
    if (!SplitUrl(url, schemeText, host, parsedPort, path))
        return false;
    scheme = EqualsNoCase(schemeText, u"https") ? kHttps : kHttp;
    // Both -1 (no port written) and 0 (no digits, or a written zero) fall back to the scheme's
    // default.
    if (parsedPort > 0)
        port = parsedPort;
    else
        port = scheme == kHttps ? 443 : 80;
    return true;
}

bool IsHttpsUrl(std::u16string_view url)
{
    std::u16string scheme, host, path;
    int32_t port = 0;
    return SplitUrl(url, scheme, host, port, path) && EqualsNoCase(scheme, u"https") && !host.empty();
}
