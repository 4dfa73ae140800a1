#include "finder/update_command.h"

#include <memory>

#include "app/message_box.h"
#include "app/string_table.h"

int64_t RunHotspotUpdate(CContentManager& content, CHotspotList& list, CHotspotView& view, void* owner,
                         IClock& clock, const std::function<void()>& fetched, const ListReadRunner& runRead)
{
    CClientConfig* config = content.GetConfig();
    if (!config) {
        ShowResourceMessage(owner, IDS_WIFI_FINDER, IDS_HOTSPOTS_NETWORK_PROBLEM, MB_OK);
        return -1;
    }
    CLocalStore& store = config->wifiFinderStore;
    const uint64_t generation = list.Generation();
    int64_t result = FetchHotspotList(store.url, store.stamp, clock);
    if (result > 0) {
        // The new list is read apart from the shown one, which stays whole
        // until the read is over; the job owns all it touches.
        struct Read {
            CHotspotList list;
            int64_t result = -1;
        };
        auto read = std::make_shared<Read>();
        const int sortColumn = view.SortColumn();
        auto job = [read, serverStamp = result, sortColumn] {
            read->result = read->list.InstallFetchedList(serverStamp);
            if (sortColumn >= 0 && sortColumn < kHotspotColumns)
                read->list.ColumnOrder(sortColumn);
        };
        if (runRead) {
            if (!runRead(job)) {
                if (fetched)
                    fetched();
                return -1;
            }
        } else {
            job();
        }
        result = read->result;
        list.ReplaceWith(std::move(read->list));
    }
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
