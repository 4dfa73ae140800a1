// The configuration file: any document that loads is saved, loaded again,
// and must give the same model.
#include <cstddef>
#include <cstdint>

#include "config/client_config.h"
#include "fuzz_support.h"

namespace {

// These comparisons name each member by hand, so a member added to the model is checked only once
// it is added here too.
bool SameStore(const CLocalStore& a, const CLocalStore& b)
{
    return a.stamp == b.stamp && a.syncStamp == b.syncStamp && a.updateInterval == b.updateInterval &&
           a.url == b.url;
}

bool SameProvider(const CServiceProvider& a, const CServiceProvider& b)
{
    if (a.id != b.id || a.displayName != b.displayName || a.logo != b.logo ||
        a.dashboard.ssoUrl != b.dashboard.ssoUrl || !SameStore(a.dashboard.store, b.dashboard.store) ||
        a.domains.size() != b.domains.size())
        return false;
    // The counts were found equal above, so the index is valid in both. Domains are compared by
    // position, so a changed order counts as a difference.
    for (size_t i = 0; i < a.domains.size(); ++i)
        if (a.domains[i]->name != b.domains[i]->name || a.domains[i]->value != b.domains[i]->value)
            return false;
    return true;
}

bool SameModel(const CClientConfig& a, const CClientConfig& b)
{
    if (a.operatorId != b.operatorId || a.testServerUrl != b.testServerUrl ||
        !SameStore(a.wifiFinderStore, b.wifiFinderStore) || a.serviceProviders.size() != b.serviceProviders.size())
        return false;
    // The provider counts are already equal, so looking up only a's ids does not let a surplus
    // provider in b go unnoticed.
    for (const auto& [id, provider] : a.serviceProviders) {
        const CServiceProvider* other = b.FindProvider(id);
        if (!other || !SameProvider(*provider, *other))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CClientConfig loaded;
    // Arbitrary bytes are mostly no configuration; a refused document ends the run as a normal
    // outcome.
    if (!loaded.Load(WriteScratchFile("config1.xml", data, size)))
        return 0;
    // Saving under another name makes the second Load read what Save wrote, not the input.
    const std::u16string saved = ScratchPath("saved.xml");
    Require(loaded.Save(saved), "a loaded configuration that cannot be saved");
    CClientConfig reloaded;
    Require(reloaded.Load(saved), "a saved configuration that does not load");
    Require(SameModel(loaded, reloaded), "load, save and load again gave another model");
    return 0;
}
