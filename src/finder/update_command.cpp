#include "finder/update_command.h"

#include <memory>

#include "app/message_box.h"
#include "app/string_table.h"
#include "finder/list_cache.h"

std::shared_ptr<CHotspotList> ReadUpdatedList(int sortColumn, const std::string& cacheFile)
{
    auto read = std::make_shared<CHotspotList>();
    LoadThroughCache(*read, cacheFile);
    if (sortColumn >= 0 && sortColumn < kHotspotColumns)
        read->ColumnOrder(sortColumn);
    return read;
}

void ShowUpdatedList(CHotspotList& list, CHotspotView& view, CHotspotList&& read)
{
    list.ReplaceWith(std::move(read));
    // The rows are shown again at once, so that nothing painted from now
    // on asks for records of the old list.
    view.Reload();
}

void ReportHotspotUpdate(void* owner, int64_t result)
{
    ShowResourceMessage(owner, IDS_WIFI_FINDER,
                        result > 0    ? IDS_HOTSPOTS_UPDATED
                        : result == 0 ? IDS_HOTSPOTS_LATEST
                                      : IDS_HOTSPOTS_NETWORK_PROBLEM,
                        MB_OK);
}

int64_t RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view, void* owner)
{
    // The helper has installed the new list and saved its stamp when it
    // answers with one.
    const int64_t result = privileged.UpdateHotspotList();
    if (result > 0)
        ShowUpdatedList(list, view, std::move(*ReadUpdatedList(view.SortColumn(), {})));
    ReportHotspotUpdate(owner, result);
    return result;
}
