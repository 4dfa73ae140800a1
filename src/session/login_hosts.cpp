#include "session/login_hosts.h"

#include <vector>

#include "base/text.h"
#include "content/content_manager.h"
#include "http/http_target.h"

namespace {

bool IsHttpsHost(const std::u16string& url, std::u16string& host)
{
    std::u16string scheme, path;
    int32_t port = 0;
    return SplitUrl(url, scheme, host, port, path) && EqualsNoCase(scheme, u"https") && !host.empty();
}

// The request URL of a log-in template: the text before its last "|".
std::u16string TemplateRequestUrl(const std::u16string& loginTemplate)
{
    const auto bar = loginTemplate.rfind(u'|');
    return bar == std::u16string::npos ? std::u16string() : loginTemplate.substr(0, bar);
}

}  // namespace

bool IsLogInHost(const CContentManager& content, const std::u16string& requestUrl)
{
    std::u16string host;
    if (!IsHttpsHost(requestUrl, host))
        return false;
    std::vector<CServiceProvider*> providers;
    content.ListProviders(providers);
    for (const CServiceProvider* provider : providers) {
        std::u16string configured;
        if (IsHttpsHost(TemplateRequestUrl(provider->dashboard.ssoUrl), configured) && EqualsNoCase(configured, host))
            return true;
    }
    return false;
}
