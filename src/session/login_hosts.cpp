#include "session/login_hosts.h"

#include <vector>

#include "base/text.h"
#include "content/content_manager.h"
#include "http/http_target.h"

namespace {

// The server an https URL names: its host and the port it connects to.
bool HttpsServer(std::u16string_view url, std::u16string& host, int32_t& port)
{
    if (!IsHttpsUrl(url))
        return false;
    HttpTarget target;
    if (!target.ParseTarget(url))
        return false;
    host = target.host;
    port = target.port;
    return true;
}

// The request URL of a log-in template: the text before its last "|".
std::u16string_view TemplateRequestUrl(std::u16string_view loginTemplate)
{
    const auto bar = loginTemplate.rfind(u'|');
    return bar == std::u16string_view::npos ? std::u16string_view() : loginTemplate.substr(0, bar);
}

}  // namespace

bool IsLogInAddress(const CContentManager& content, const std::u16string& requestUrl)
{
    std::u16string host;
    int32_t port = 0;
    if (!HttpsServer(requestUrl, host, port))
        return false;
    std::vector<CServiceProvider*> providers;
    content.ListProviders(providers);
    for (const CServiceProvider* provider : providers) {
        std::u16string configuredHost;
        int32_t configuredPort = 0;
        if (HttpsServer(TemplateRequestUrl(provider->dashboard.ssoUrl), configuredHost, configuredPort) &&
            EqualsNoCase(configuredHost, host) && configuredPort == port)
            return true;
    }
    return false;
}
