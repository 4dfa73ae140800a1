#include "http/request_log.h"

#include "base/text.h"
#include "http/http_target.h"

namespace {

std::string RedirectHost(const CREZOraHttpMgr& manager)
{
    const std::string location = manager.GetLocation();
    if (location.empty())
        return {};
    const std::string host = HostOf(FromUtf8(location));
    // A relative address stays on the host asked.
    return host.empty() ? "the same host" : host;
}

}  // namespace

std::string HostOf(std::u16string_view url)
{
    HttpTarget target;
    // The "://" is required because ParseTarget would take the first part of a relative address
    // such as "login/next" for a host.
    if (url.find(u"://") == std::u16string_view::npos || !target.ParseTarget(url))
        return {};
    return HostOf(target);
}

std::string HostOf(const HttpTarget& target)
{
    // User information before the host is never shown.
    const auto at = target.host.rfind(u'@');
    // "user@host" is shown as "host".
    return ToUtf8(at == std::u16string::npos ? target.host : target.host.substr(at + 1));
}

// The order decides the wording: a redirect names its target before the plain status is
// considered, and a failure with status 200, such as a body over the limit, falls through to the
// failure text.
std::string RequestOutcome(const CREZOraHttpMgr& manager, bool succeeded)
{
    const uint32_t status = manager.GetStatusCode();
    if (succeeded)
        return status != 0 ? "status " + std::to_string(status) : "done";
    const std::string redirect = RedirectHost(manager);
    if (status >= 300 && status < 400 && !redirect.empty())
        return "redirect (" + std::to_string(status) + ") to " + redirect;
    if (status != 0 && status != 200)
        return "status " + std::to_string(status);
    const std::string failure = manager.GetFailureText();
    // A request given up by Kill has no text and an aborted one says "cancelled"; both mean that
    // the wait ran out.
    if (failure.empty() || failure == "cancelled")
        return "no answer in time";
    return "failed: " + failure;
}

std::vector<LogField> RequestFields(const CREZOraHttpMgr& manager, const HttpTarget& target)
{
    std::vector<LogField> fields{{"NVX_URL_HOST", HostOf(target)}};
    if (const uint32_t status = manager.GetStatusCode())
        fields.push_back({"NVX_HTTP_STATUS", std::to_string(status)});
    if (const std::string redirect = RedirectHost(manager); !redirect.empty())
        fields.push_back({"NVX_REDIRECT_HOST", redirect});
    if (const std::string failure = manager.GetFailureText(); !failure.empty())
        fields.push_back({"NVX_ERROR", failure});
    // A date of -1, missing or unreadable, is still logged; only 0, not read, is left out.
    if (const DateStamp lastModified = manager.GetLastModified(); lastModified != 0)
        fields.push_back({"NVX_LAST_MODIFIED", std::to_string(lastModified)});
    if (const uint64_t bytes = manager.GetBytesReceived())
        fields.push_back({"NVX_BYTES", std::to_string(bytes)});
    return fields;
}
