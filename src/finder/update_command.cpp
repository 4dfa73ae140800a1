#include "finder/update_command.h"

#include <memory>

#include "base/string_table.h"

HotspotUpdateOutcome RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view,
                                      const ListReadRunner& runRead)
{
    // The helper has installed the new list and saved its stamp when it
    // answers with one.
    const int64_t result = privileged.UpdateHotspotList();
    if (result == 0)
        return HotspotUpdateOutcome::Latest;
    if (result < 0)
        return HotspotUpdateOutcome::NetworkProblem;
    // The new list is read apart from the shown one, which stays whole until
    // the read is over; the job owns all it touches.
    auto read = std::make_shared<CHotspotList>();
    const int sortColumn = view.SortColumn();
    auto job = [read, sortColumn] {
        read->Load();
        if (sortColumn >= 0 && sortColumn < kHotspotColumns)
            read->ColumnOrder(sortColumn);
    };
    if (runRead) {
        if (!runRead(job))
            return HotspotUpdateOutcome::Left;
    } else {
        job();
    }
    list.ReplaceWith(std::move(*read));
    // The rows are shown again at once, so that nothing painted from now on
    // asks for records of the old list.
    view.Reload();
    return HotspotUpdateOutcome::Updated;
}

int HotspotUpdateMessage(HotspotUpdateOutcome outcome)
{
    switch (outcome) {
    case HotspotUpdateOutcome::Updated:
        return IDS_HOTSPOTS_UPDATED;
    case HotspotUpdateOutcome::Latest:
        return IDS_HOTSPOTS_LATEST;
    case HotspotUpdateOutcome::NetworkProblem:
        return IDS_HOTSPOTS_NETWORK_PROBLEM;
    case HotspotUpdateOutcome::Left:
        break;
    }
    return 0;
}
