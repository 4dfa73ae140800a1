#include "helper/local_operations.h"

#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "finder/hotspot_list.h"
#include "helper/login_requests.h"
#include "platform/protect_memory.h"
#include "session/info_page.h"
#include "session/login_hosts.h"
#include "session/login_template.h"
#include "wlan/wlan_api.h"

namespace {

LoginAnswer Outcome(LoginOutcome outcome)
{
    LoginAnswer answer;
    answer.outcome = outcome;
    return answer;
}

}  // namespace

CLocalOperations::CLocalOperations(CContentManager& content, CWlanApi& wlan, IClock& clock)
    : content_(content), wlan_(wlan), clock_(clock)
{
}

HelperReply CLocalOperations::InstallDashboard()
{
    std::lock_guard lock(mutex_);
    return content_.InstallDashboard() ? HelperReply::Done : HelperReply::Failed;
}

bool CLocalOperations::UpdateDashboard()
{
    std::lock_guard lock(mutex_);
    return content_.UpdateDashboard();
}

bool CLocalOperations::SaveConfig()
{
    std::lock_guard lock(mutex_);
    return content_.SaveConfig();
}

int64_t CLocalOperations::UpdateHotspotList()
{
    std::lock_guard lock(mutex_);
    CClientConfig* config = content_.GetConfig();
    if (!config)
        return -1;
    CLocalStore& store = config->wifiFinderStore;
    // The list is read here only to judge the download; the window reads
    // the file anew.
    CHotspotList list;
    const int64_t result = list.Update(store.url, store.stamp, clock_);
    if (result > 0) {
        store.stamp = result;
        content_.SaveConfig();
    }
    return result;
}

bool CLocalOperations::WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp)
{
    std::lock_guard lock(mutex_);
    ::WriteInfoPage(connection, localIp);
    return true;
}

bool CLocalOperations::GetStoredUser(std::u16string& user)
{
    std::lock_guard lock(mutex_);
    LoginCredentials credentials;
    if (!LoadCredentials(credentials.user, credentials.password))
        return false;
    user = credentials.user;
    return true;
}

LoginAnswer CLocalOperations::LogIn(const std::u16string& apMac, const StopFlag& stop)
{
    std::u16string requestUrl, body;
    {
        std::lock_guard lock(mutex_);
        const CClientConfig* config = content_.GetConfig();
        const CServiceProvider* provider = config ? content_.FindProvider(config->operatorId) : nullptr;
        if (!provider || provider->dashboard.ssoUrl.empty())
            return Outcome(LoginOutcome::NotStarted);
        LoginCredentials credentials;
        if (!LoadCredentials(credentials.user, credentials.password))
            return Outcome(LoginOutcome::NoCredentials);
        credentials.apMac = apMac;
        if (!ExpandLoginTemplate(provider->dashboard.ssoUrl, credentials, requestUrl, body))
            return Outcome(LoginOutcome::NotStarted);
    }
    return PostAutomaticLogin(requestUrl, body, stop);
}

LoginAnswer CLocalOperations::LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop)
{
    std::u16string requestUrl, body;
    {
        std::lock_guard lock(mutex_);
        LoginCredentials credentials;
        LoadCredentials(credentials.user, credentials.password);
        credentials.apMac = apMac;
        // Only the service's own log-in hosts ever see the user's credentials.
        if (!ExpandLoginTemplate(link, credentials, requestUrl, body) || !IsLogInHost(content_, requestUrl)) {
            WipeString(body);
            return Outcome(LoginOutcome::NotLoginLink);
        }
        if (credentials.user.empty() || credentials.password.empty()) {
            WipeString(body);
            return Outcome(LoginOutcome::NoCredentials);
        }
    }
    return PostLinkLogin(requestUrl, body, stop);
}

bool CLocalOperations::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                              const std::u16string& password)
{
    std::lock_guard lock(mutex_);
    return wlan_.ProvisionSecureNetwork(guid, user, password, content_);
}

bool CLocalOperations::RemoveSecureNetwork()
{
    std::lock_guard lock(mutex_);
    return wlan_.RemoveSecureNetwork();
}
