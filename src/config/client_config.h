#pragma once
// The client configuration: operator, test server, service providers with
// their realms, dashboard settings and the content-store records.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// YYYYMMDDhhmmss as a number; 0 = none, -1 = unreadable date.
using DateStamp = int64_t;

class CLocalStore {
public:
    virtual ~CLocalStore() = default;

    DateStamp syncStamp = 0;
    DateStamp stamp = 0;
    int64_t updateInterval = 0;
    std::u16string url;
};

class CDomainEntry {
public:
    std::u16string name;
    std::u16string value;
};

class CDashboardConfig {
public:
    CLocalStore store;
    std::u16string ssoUrl;
};

class CServiceProvider {
public:
    std::u16string id;
    std::u16string displayName;
    std::u16string logo;
    std::vector<std::unique_ptr<CDomainEntry>> domains;
    CDashboardConfig dashboard;

    // The first entry whose value equals the realm exactly, or null.
    CDomainEntry* FindDomainByValue(const std::u16string& realm) const;
    // Appends the entries in list order.
    void DomainList(std::vector<CDomainEntry*>& list) const;
};

class CClientConfig {
public:
    std::u16string operatorId;
    std::unordered_map<std::u16string, std::unique_ptr<CServiceProvider>> serviceProviders;
    CLocalStore wifiFinderStore;
    std::u16string testServerUrl;

    // Reads the file into this freshly made object; false leaves it to be
    // discarded.
    bool Load(const std::u16string& path);
    // Writes the whole configuration as UTF-8 markup without a declaration.
    bool Save(const std::u16string& path) const;

    CServiceProvider* FindProvider(const std::u16string& id) const;
    // The provider listing the realm after the user name's last "@"; the
    // matching entry goes to *domain when given.
    CServiceProvider* FindProviderForUser(const std::u16string& userName, CDomainEntry** domain = nullptr) const;
    // Appends the providers sorted by display name (code-unit order).
    void ListProviders(std::vector<CServiceProvider*>& list) const;
};
