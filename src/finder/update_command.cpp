#include "finder/update_command.h"

#include "app/message_box.h"
#include "app/string_table.h"

int64_t RunHotspotUpdate(CContentManager& content, CHotspotList& list, CHotspotView& view, void* owner,
                         IClock& clock, const std::function<void()>& fetched)
{
    CClientConfig* config = content.GetConfig();
    if (!config) {
        ShowResourceMessage(owner, IDS_WIFI_FINDER, IDS_HOTSPOTS_NETWORK_PROBLEM, MB_OK);
        return -1;
    }
    CLocalStore& store = config->wifiFinderStore;
    const uint64_t generation = list.Generation();
    const int64_t result = list.Update(store.url, store.stamp, clock);
    if (fetched)
        fetched();
    if (result > 0) {
        store.stamp = result;
        content.SaveConfig();
        // The rows are shown again at once, so that nothing painted while
        // the message is open asks for records of the old list.
        view.Reload();
        ShowResourceMessage(owner, IDS_WIFI_FINDER, IDS_HOTSPOTS_UPDATED, MB_OK);
    } else {
        // A failed read refilled the list from its files behind the view.
        if (list.Generation() != generation)
            view.DropRowsBeyondList();
        ShowResourceMessage(owner, IDS_WIFI_FINDER, result == 0 ? IDS_HOTSPOTS_LATEST : IDS_HOTSPOTS_NETWORK_PROBLEM,
                            MB_OK);
    }
    return result;
}
