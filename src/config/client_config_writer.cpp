// Writes the configuration back as the document it was read from.

#include "base/text.h"
#include "config/client_config.h"
#include "config/config_numbers.h"
#include "config/xml_dom.h"
#include "platform/whole_file.h"

namespace {

// Writes all four values that ReadLocalStore requires, even an empty url or a zero. The chain
// stops at the first failure, and BuildMarkup then gives up the half-built document.
bool WriteLocalStore(XmlElement& parent, const CLocalStore& store)
{
    XmlElement element;
    return CMSXmlDomWP::AppendElement(parent, u"local-store", element) &&
           element.SetAttribute(u"stamp", FormatConfigNumber(store.stamp)) &&
           element.SetAttribute(u"sync-stamp", FormatConfigNumber(store.syncStamp)) &&
           CMSXmlDomWP::AppendTextElement(element, u"url", store.url) &&
           CMSXmlDomWP::AppendTextElement(element, u"update-interval", FormatConfigNumber(store.updateInterval));
}

bool WriteProvider(XmlElement& parent, const CServiceProvider& provider)
{
    XmlElement element, domains, dashboard;
    if (!CMSXmlDomWP::AppendElement(parent, u"service-provider", element) ||
        !element.SetAttribute(u"id", provider.id) ||
        !CMSXmlDomWP::AppendTextElement(element, u"display-name", provider.displayName) ||
        !CMSXmlDomWP::AppendTextElement(element, u"logo", provider.logo) ||
        !CMSXmlDomWP::AppendElement(element, u"domains", domains))
        return false;
    // List order is kept, because FindDomainByValue takes the first match.
    for (const auto& entry : provider.domains) {
        XmlElement domain;
        if (!CMSXmlDomWP::AppendElement(domains, u"domain", domain) ||
            !CMSXmlDomWP::AppendTextElement(domain, u"name", entry->name) ||
            !CMSXmlDomWP::AppendTextElement(domain, u"value", entry->value))
            return false;
    }
    if (!CMSXmlDomWP::AppendElement(element, u"dashboard", dashboard))
        return false;
    // ReadDashboard takes a missing element as an empty address, so none is written for one.
    if (!provider.dashboard.ssoUrl.empty()) {
        XmlElement singleSignOn;
        if (!CMSXmlDomWP::AppendElement(dashboard, u"single-sign-on", singleSignOn) ||
            !CMSXmlDomWP::AppendTextElement(singleSignOn, u"url", provider.dashboard.ssoUrl))
            return false;
    }
    return WriteLocalStore(dashboard, provider.dashboard.store);
}

// Builds the whole document in memory, so that a failure at any step comes before Save touches the
// file.
bool BuildMarkup(const CClientConfig& config, std::string& markup)
{
    XmlDocument document;
    XmlElement root, clientConfig, wifiFinder, testServers, server, providers;
    // The order matters: a later call appends to an element that an earlier one filled in.
    if (!CMSXmlDomWP::CreateDocument(u"eqa-config", document, root) ||
        !CMSXmlDomWP::AppendElement(root, u"client-config", clientConfig) ||
        !CMSXmlDomWP::AppendTextElement(clientConfig, u"operator", config.operatorId) ||
        !CMSXmlDomWP::AppendElement(clientConfig, u"wifi-finder", wifiFinder) ||
        !WriteLocalStore(wifiFinder, config.wifiFinderStore) ||
        !CMSXmlDomWP::AppendElement(clientConfig, u"test-servers", testServers) ||
        !CMSXmlDomWP::AppendElement(testServers, u"server", server) ||
        !CMSXmlDomWP::AppendTextElement(server, u"url", config.testServerUrl) ||
        !CMSXmlDomWP::AppendElement(clientConfig, u"service-providers", providers))
        return false;
    // The unordered map gives no fixed provider order, and Load needs none, since it files
    // providers by id. The id written is the provider's own, not the map key, so the two must
    // agree.
    for (const auto& [id, provider] : config.serviceProviders) {
        if (!WriteProvider(providers, *provider))
            return false;
    }
    markup = root.XmlUtf8();
    // Empty markup counts as a failure, so that Save does not replace the configuration with an
    // empty file.
    return !markup.empty();
}

}  // namespace

bool CClientConfig::Save(const std::u16string& path) const
{
    std::string markup;
    if (!BuildMarkup(*this, markup))
        return false;  // the existing file stays as it is
    // Mode 0644 lets other users read the file, while only its owner may write it.
    return WriteFileWhole(ToUtf8(path), markup, 0644);
}
