#include "helper/local_operations.h"

#include <unistd.h>

#include "base/paths.h"
#include "base/secret_text.h"
#include "base/step_log.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "credentials/credential_store.h"
#include "finder/list_download.h"
#include "helper/account_name.h"
#include "helper/dashboard_links.h"
#include "helper/link_form.h"
#include "helper/login_requests.h"
#include "http/request_log.h"
#include "platform/private_file.h"
#include "platform/protect_memory.h"
#include "session/info_page.h"
#include "session/login_hosts.h"
#include "session/login_template.h"
#include "wlan/wlan_api.h"

namespace {

// A log-in that sends nothing, and why.
LoginAnswer NothingSent(std::string_view mode, LoginOutcome outcome, const std::string& why)
{
    LogStep(LogLevel::Warning, "log-in", std::string(mode) + " log-in: " + why + "; nothing sent",
            {{"NVX_MODE", std::string(mode)},
             {"NVX_RESULT", outcome == LoginOutcome::NoCredentials ? "no-credentials" : "not-started"}});
    return LoginAnswer{outcome, {}, {}, {}, {}};
}

// The device as the journal names it: its 16-byte id in hex.
std::string DeviceText(const InterfaceGuid& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : guid) {
        // High half first: 0x3f gives 3 and 15, so "3f"; 16 bytes make 32 digits with no
        // separators.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// The user name passes through LogTextOf and the address is cut to its host, so the expanded URL
// does not reach the journal whole.
void TellPosting(std::string_view mode, const std::string& provider, const std::u16string& requestUrl,
                 const std::u16string& user)
{
    LogStep(LogLevel::Info, "log-in",
            std::string(mode) + " log-in for provider " + provider + " as " + LogTextOf(SecretKind::UserName, user) +
                ", posting to " + HostOf(requestUrl),
            {{"NVX_MODE", std::string(mode)}, {"NVX_PROVIDER", provider}, {"NVX_URL_HOST", HostOf(requestUrl)}});
}

}  // namespace

CLocalOperations::CLocalOperations(CContentManager& content, CWlanApi& wlan, IClock& clock)
    : content_(content), wlan_(wlan), clock_(clock)
{}

HelperReply CLocalOperations::InstallDashboard()
{
    std::lock_guard lock(mutex_);
    return content_.InstallDashboard() ? HelperReply::Done : HelperReply::Failed;
}

bool CLocalOperations::UpdateDashboard()
{
    DashboardFetch fetch;
    {
        std::lock_guard lock(mutex_);
        if (!content_.PlanDashboardUpdate(fetch))
            return false;
    }
    if (!fetch.due)
        return true;
    content_.FetchDashboardPackage(fetch);
    std::lock_guard lock(mutex_);
    return content_.ApplyDashboardPackage(fetch);
}

bool CLocalOperations::SaveConfig()
{
    std::lock_guard lock(mutex_);
    return content_.SaveConfig();
}

int64_t CLocalOperations::UpdateHotspotList()
{
    std::u16string url;
    DateStamp stamp = 0;
    {
        std::lock_guard lock(mutex_);
        const CClientConfig* config = content_.GetConfig();
        if (!config)
            return -1;
        url = config->wifiFinderStore.url;
        stamp = config->wifiFinderStore.stamp;
    }
    CPrivateDownload download(kListDownloadKind);
    const int64_t fetched = FetchHotspotList(url, stamp, clock_, download.Path());
    // The judgement reads only the private file; the window reads the
    // installed list anew.
    if (fetched <= 0 || !IsHotspotListDownload(download.Path()))
        return fetched <= 0 ? fetched : -1;
    std::lock_guard lock(mutex_);
    CLocalStore& store = content_.GetConfig()->wifiFinderStore;
    // Another update installed this list, or a newer one, meanwhile.
    if (store.stamp >= fetched)
        return 0;
    if (!InstallHotspotListDownload(download))
        return -1;
    store.stamp = fetched;
    content_.SaveConfig();
    return fetched;
}

bool CLocalOperations::WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp)
{
    // The :: below selects the free function; without it the method would call itself while
    // holding the mutex.
    std::lock_guard lock(mutex_);
    ::WriteInfoPage(connection, localIp);
    return true;
}

bool CLocalOperations::GetStoredUser(std::u16string& user)
{
    std::lock_guard lock(mutex_);
    // The store hands out both parts together; just the name leaves this method, and user is
    // untouched on failure.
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
        const std::string operatorId = config ? ToUtf8(config->operatorId) : std::string();
        if (!provider || provider->dashboard.ssoUrl.empty())
            return NothingSent("automatic", LoginOutcome::NotStarted, "no log-in template for operator " + operatorId);
        LoginCredentials credentials;
        if (!LoadCredentials(credentials.user, credentials.password))
            return NothingSent("automatic", LoginOutcome::NoCredentials, "no credentials stored");
        credentials.apMac = apMac;
        if (!ExpandLoginTemplate(provider->dashboard.ssoUrl, credentials, requestUrl, body))
            return NothingSent("automatic", LoginOutcome::NotStarted,
                               "the template of provider " + operatorId + " has no \"|\"");
        // The password travels over TLS to a verified server, or not at all.
        if (!IsHttpsUrl(requestUrl)) {
            WipeString(body);
            return NothingSent(
                "automatic", LoginOutcome::NotStarted,
                "the single sign-on URL of provider " + operatorId + " is not https (host " + HostOf(requestUrl) + ")");
        }
        TellPosting("automatic", operatorId, requestUrl, credentials.user);
    }
    return PostAutomaticLogin(requestUrl, body, stop);
}

LoginAnswer CLocalOperations::LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop)
{
    std::u16string requestUrl, body;
    {
        std::lock_guard lock(mutex_);
        // The caller may be any program of the user at the screen: only a
        // link of the pages this helper installed, to the https server of a
        // configured provider's single sign-on, ever receives the account.
        // What is posted is the page's link, not the caller's spelling of it.
        const std::u16string linkForm = LinkForm(link);
        const LoginCredentials noCredentials;
        if (!ExpandLoginTemplate(linkForm, noCredentials, requestUrl, body) || !IsLogInAddress(content_, requestUrl)) {
            return NothingSent("link", LoginOutcome::NotLoginLink,
                               "the link's address is not the https single sign-on server of a configured provider "
                               "(host " +
                                   HostOf(requestUrl) + ")");
        }
        if (!DashboardHoldsLink(ToUtf8(GetExeFolder() + u"/dashboard"), linkForm))
            return NothingSent(
                "link", LoginOutcome::NotLoginLink,
                "the link is not one of the installed dashboard's pages (host " + HostOf(requestUrl) + ")");
        LoginCredentials credentials;
        LoadCredentials(credentials.user, credentials.password);
        credentials.apMac = apMac;
        if (credentials.user.empty() || credentials.password.empty())
            return NothingSent("link", LoginOutcome::NoCredentials, "no credentials stored");
        ExpandLoginTemplate(linkForm, credentials, requestUrl, body);
        const CServiceProvider* provider = content_.FindProviderForUser(credentials.user);
        TellPosting("link", provider ? ToUtf8(provider->id) : std::string("(none for the user)"), requestUrl,
                    credentials.user);
    }
    return PostLinkLogin(requestUrl, body, stop);
}

HelperReply CLocalOperations::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                                     const std::u16string& password)
{
    return ProvisionSecureNetworkFor(AccountName(::geteuid()), guid, user, password);
}

HelperReply CLocalOperations::ProvisionSecureNetworkFor(const std::string& account, const InterfaceGuid& guid,
                                                        const std::u16string& user, const std::u16string& password)
{
    if (account.empty())
        return HelperReply::Failed;
    std::lock_guard lock(mutex_);
    const bool provisioned = wlan_.ProvisionSecureNetwork(guid, user, password, content_, account);
    LogStep(provisioned ? LogLevel::Notice : LogLevel::Error, "provisioning",
            std::string(provisioned ? "secure network provisioned" : "secure network not provisioned") + " on device " +
                DeviceText(guid) + " for " + LogTextOf(SecretKind::UserName, user),
            {{"NVX_DEVICE", DeviceText(guid)}, {"NVX_RESULT", provisioned ? "provisioned" : "failed"}});
    return provisioned ? HelperReply::Done : HelperReply::NetworkManagerRefused;
}

HelperReply CLocalOperations::RemoveSecureNetwork()
{
    std::lock_guard lock(mutex_);
    const bool removed = wlan_.RemoveSecureNetwork();
    LogStep(removed ? LogLevel::Notice : LogLevel::Error, "removal",
            removed ? "secure network and credentials removed"
                    : "secure network or credentials not removed (the WLAN provider refused, or the store kept them)",
            {{"NVX_RESULT", removed ? "removed" : "failed"}});
    return removed ? HelperReply::Done : HelperReply::NetworkManagerRefused;
}
