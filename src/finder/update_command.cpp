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
    if (result > 0) {
        // The rows are shown again at once, so that nothing painted from now
        // on asks for records of the old list; the window paints them (its
        // clock's sleep turns its event loop) before the configuration is
        // written.
        view.Reload();
        clock.Sleep(0);
        store.stamp = result;
        content.SaveConfig();
    } else if (list.Generation() != generation) {
        // A failed read refilled the list from its files behind the view.
        view.DropRowsBeyondList();
    }
    if (fetched)
        fetched();
    ShowResourceMessage(owner, IDS_WIFI_FINDER,
                        result > 0    ? IDS_HOTSPOTS_UPDATED
                        : result == 0 ? IDS_HOTSPOTS_LATEST
                                      : IDS_HOTSPOTS_NETWORK_PROBLEM,
                        MB_OK);
    return result;
}
