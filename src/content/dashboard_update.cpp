#include "app/paths.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "content/zip_extractor.h"
#include "http/blocking_wait.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/server_date.h"

bool CContentManager::UpdateDashboard()
{
    CClientConfig* config = GetConfig();
    if (!config)
        return false;
    CServiceProvider* provider = FindProvider(config->operatorId);
    if (!provider)
        return false;
    CLocalStore& store = provider->dashboard.store;
    IClock& clock = clock_ ? *clock_ : SystemClock();
    const CalendarRecord now = clock.LocalTime();

    if (store.syncStamp != 0) {
        CalendarRecord due;
        StampToCalendar(store.syncStamp, due);
        // The interval's low 32 bits, as a signed count of seconds.
        AddSeconds(due, int32_t(uint32_t(uint64_t(store.updateInterval))));
        if (CompareCalendar(due, now) > 0)
            return true;
    }

    // The operator goes in as it is: the service expects it unescaped.
    const std::u16string url = store.url + u"?op=" + config->operatorId + u"&platform=win";
    HttpTarget target;
    target.ParseTarget(url);
    target.notModifiedThreshold = store.stamp;
    const std::u16string folder = GetExeFolder();
    const std::u16string package = folder + u"/data/dblocal.zip";
    CREZOraHttpMgr manager;
    if (!manager.Connect(target, 0) || !manager.Get(package))
        return false;
    // A download that did not end in success is never used: the stamps stay
    // and the package file, perhaps partial, is left alone.
    if (!BlockingWait(manager, clock))
        return false;

    store.syncStamp = CalendarToStamp(now);
    const DateStamp lastModified = manager.GetLastModified();
    if (lastModified > 0 && lastModified <= store.stamp)
        return true;  // nothing newer on the server

    if (!InstallDashboard())
        return false;
    CZipExtractor extractor;
    bool extracted = false;
    if (extractor.Open(package)) {
        extracted = extractor.ExtractAll(folder + u"/dashboard/", true);
        extractor.Close();
    }
    if (extracted) {
        if (lastModified > 0)
            store.stamp = lastModified;
        SaveDashboardDigest();
    }
    return true;
}
