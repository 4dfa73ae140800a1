#include "finder/update_command.h"

#include <memory>

#include "app/message_box.h"
#include "base/string_table.h"

int64_t RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view, void* owner,
                         const std::function<void()>& fetched, const ListReadRunner& runRead)
{
    // The helper has installed the new list and saved its stamp when it
    // answers with one.
    const int64_t result = privileged.UpdateHotspotList();
    if (result > 0) {
        // The new list is read apart from the shown one, which stays whole
        // until the read is over; the job owns all it touches.
        auto read = std::make_shared<CHotspotList>();
        const int sortColumn = view.SortColumn();
        auto job = [read, sortColumn] {
            read->Load();
            if (sortColumn >= 0 && sortColumn < kHotspotColumns)
                read->ColumnOrder(sortColumn);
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
        list.ReplaceWith(std::move(*read));
        // The rows are shown again at once, so that nothing painted from now
        // on asks for records of the old list.
        view.Reload();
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
