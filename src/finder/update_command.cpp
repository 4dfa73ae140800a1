#include "finder/update_command.h"

#include "base/string_table.h"
#include "finder/list_cache.h"

HotspotUpdateOutcome UpdateOutcomeOf(int64_t helperResult)
{
    // The helper has installed the new list and saved its stamp when it
    // answers with one.
    if (helperResult > 0)
        return HotspotUpdateOutcome::Updated;
    return helperResult == 0 ? HotspotUpdateOutcome::Latest : HotspotUpdateOutcome::NetworkProblem;
}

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
    // The rows are shown again at once, so that nothing painted from now on
    // asks for records of the old list.
    view.Reload();
}

HotspotUpdateOutcome RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view)
{
    const HotspotUpdateOutcome outcome = UpdateOutcomeOf(privileged.UpdateHotspotList());
    if (outcome == HotspotUpdateOutcome::Updated)
        ShowUpdatedList(list, view, std::move(*ReadUpdatedList(view.SortColumn(), {})));
    return outcome;
}

int HotspotUpdateMessage(HotspotUpdateOutcome outcome)
{
    switch (outcome) {
    case HotspotUpdateOutcome::Updated: return IDS_HOTSPOTS_UPDATED;
    case HotspotUpdateOutcome::Latest: return IDS_HOTSPOTS_LATEST;
    case HotspotUpdateOutcome::NetworkProblem: break;
    }
    return IDS_HOTSPOTS_NETWORK_PROBLEM;
}
