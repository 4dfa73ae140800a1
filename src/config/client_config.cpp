/*
 * Reads the client's XML settings into objects and answers lookups on them. Load walks the tree
 * from the root down, with the Read functions each filling one kind of object, and a missing
 * required part anywhere makes the whole load fail. Values are stored as they are read, so after a
 * failed Load the object may be partly filled. The lookups return plain pointers to objects that
 * the configuration owns; callers must not delete them or use them after their owner is gone.
 */
#include "config/client_config.h"

#include "base/paths.h"
#include "config/config_numbers.h"
#include "config/xml_dom.h"

namespace {

// False means that the attribute is missing. What becomes of text that is no number is left to
// ParseConfigNumber.
bool ReadNumberAttribute(const XmlElement& element, std::u16string_view name, int64_t& number)
{
    const std::optional<std::u16string> value = element.GetAttribute(name);
    if (!value)
        return false;
    number = ParseConfigNumber(*value);
    return true;
}

bool ReadLocalStore(const XmlElement& element, CLocalStore& store)
{
    std::u16string interval;
    // The parts are read in this order up to the first missing one, so after a false return the
    // earlier fields already hold new values.
    if (!ReadNumberAttribute(element, u"stamp", store.stamp) ||
        !ReadNumberAttribute(element, u"sync-stamp", store.syncStamp) ||
        !CMSXmlDomWP::GetChildText(element, u"update-interval", interval) ||
        !CMSXmlDomWP::GetChildText(element, u"url", store.url))
        return false;
    store.updateInterval = ParseConfigNumber(interval);
    return true;
}

// The first direct child named so.
bool FindFirstChild(const XmlElement& parent, std::u16string_view name, XmlElement& child)
{
    long position = 0;
    return CMSXmlDomWP::FindChildElement(parent, name, position, child);
}

bool ReadDashboard(const XmlElement& element, CDashboardConfig& dashboard)
{
    XmlElement singleSignOn;
    // The single sign-on address is optional: without it ssoUrl keeps its value and reading goes
    // on. The local store below is required.
    if (FindFirstChild(element, u"single-sign-on", singleSignOn)) {
        std::u16string url;
        if (CMSXmlDomWP::GetChildText(singleSignOn, u"url", url))
            dashboard.ssoUrl = std::move(url);
    }
    XmlElement store;
    return FindFirstChild(element, u"local-store", store) && ReadLocalStore(store, dashboard.store);
}

bool ReadProvider(const XmlElement& element, CServiceProvider& provider)
{
    const std::optional<std::u16string> id = element.GetAttribute(u"id");
    if (!id)
        return false;
    provider.id = *id;
    XmlElement domains;
    if (!CMSXmlDomWP::GetChildText(element, u"display-name", provider.displayName) ||
        !CMSXmlDomWP::GetChildText(element, u"logo", provider.logo) || !FindFirstChild(element, u"domains", domains))
        return false;
    XmlElement domain;
    // Moving position on after each match makes the next search start beyond it. An empty domains
    // element is accepted, but one domain without a name or a value rejects the provider, and with
    // it the whole file.
    for (long position = 0; CMSXmlDomWP::FindChildElement(domains, u"domain", position, domain); ++position) {
        auto entry = std::make_unique<CDomainEntry>();
        if (!CMSXmlDomWP::GetChildText(domain, u"name", entry->name) ||
            !CMSXmlDomWP::GetChildText(domain, u"value", entry->value))
            return false;
        provider.domains.push_back(std::move(entry));
    }
    XmlElement dashboard;
    return FindFirstChild(element, u"dashboard", dashboard) && ReadDashboard(dashboard, provider.dashboard);
}

}  // namespace

bool CClientConfig::Load(const std::u16string& path)
{
    // A missing file gives the same false as a malformed one, so the caller cannot tell them apart
    // by the result.
    if (!FileExists(path))
        return false;
    XmlDocument document;
    XmlElement root;
    if (!CMSXmlDomWP::LoadDocument(path, u"eqa-config", document, root))
        return false;

    XmlElement clientConfig;
    if (!FindFirstChild(root, u"client-config", clientConfig) ||
        !CMSXmlDomWP::GetChildText(clientConfig, u"operator", operatorId))
        return false;

    XmlElement wifiFinder, finderStore;
    if (!FindFirstChild(clientConfig, u"wifi-finder", wifiFinder) ||
        !FindFirstChild(wifiFinder, u"local-store", finderStore) || !ReadLocalStore(finderStore, wifiFinderStore))
        return false;

    XmlElement testServers, server;
    if (!FindFirstChild(clientConfig, u"test-servers", testServers) ||
        !FindFirstChild(testServers, u"server", server) || !CMSXmlDomWP::GetChildText(server, u"url", testServerUrl))
        return false;

    XmlElement providers;
    if (!FindFirstChild(clientConfig, u"service-providers", providers))
        return false;
    XmlElement element;
    for (long position = 0; CMSXmlDomWP::FindChildElement(providers, u"service-provider", position, element);
         ++position) {
        // Each provider is built on its own and enters the map once it is complete, so a rejected
        // one is not left in there.
        auto provider = std::make_unique<CServiceProvider>();
        if (!ReadProvider(element, *provider))
            return false;
        // A later provider with the same id takes the earlier one's place.
        const std::u16string id = provider->id;
        // Storing under an id that is already present destroys the earlier provider, and pointers
        // to it become invalid.
        serviceProviders[id] = std::move(provider);
    }
    return true;
}

CServiceProvider* CClientConfig::FindProvider(const std::u16string& id) const
{
    const auto found = serviceProviders.find(id);
    return found == serviceProviders.end() ? nullptr : found->second.get();
}

CServiceProvider* CClientConfig::FindProviderForUser(const std::u16string& userName, CDomainEntry** domain) const
{
    const auto at = userName.rfind(u'@');
    if (at == std::u16string::npos)
        return nullptr;
    const std::u16string realm = userName.substr(at + 1);
    for (const auto& [id, provider] : serviceProviders) {
        // The first provider in the map's order that has the realm wins, even if a later one lists
        // it too.
        if (CDomainEntry* entry = provider->FindDomainByValue(realm)) {
            if (domain)
                *domain = entry;
            return provider.get();
        }
    }
    return nullptr;
}

// Inserts each provider before the first entry whose display name is not smaller, so an empty or
// already sorted list ends up sorted. Names compare by code unit, which puts "Zeta" before
// "alpha".
void CClientConfig::ListProviders(std::vector<CServiceProvider*>& list) const
{
    for (const auto& [id, provider] : serviceProviders) {
        // The search restarts from the beginning for each provider, because an insert can
        // invalidate the vector's iterators.
        auto position = list.begin();
        while (position != list.end() && (*position)->displayName < provider->displayName)
            ++position;
        list.insert(position, provider.get());
    }
}

CDomainEntry* CServiceProvider::FindDomainByValue(const std::u16string& realm) const
{
    for (const auto& entry : domains) {
        // The comparison is exact, so "Example.org" does not match "example.org".
        if (entry->value == realm)
            return entry.get();
    }
    return nullptr;
}

// Appends in stored order without clearing the list first. The entries still belong to this
// provider.
void CServiceProvider::DomainList(std::vector<CDomainEntry*>& list) const
{
    for (const auto& entry : domains)
        list.push_back(entry.get());
}
