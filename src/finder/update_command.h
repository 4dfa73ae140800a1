#pragma once
// The finder window's Update command: the helper fetches a newer hotspot
// list, installs it and records its stamp; the window reads the new list
// and tells the user how it went.
#include "privileged/privileged_operations.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"

#include <functional>

// Runs a job, perhaps on another thread, and returns once it has ended:
// true then, false when the caller stopped waiting (its window closed) and
// left the job to end on its own. The job touches nothing of the caller's.
using ListReadRunner = std::function<bool(std::function<void()> job)>;

// owner is the finder window, for the message box; fetched, when given, is
// called once the helper's update and the read of the new list are over,
// before the message is shown. The new list is read through runRead (in
// place when not given). Returns the update's result; -1 and nothing shown
// when the runner was left.
int64_t RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view, void* owner,
                         const std::function<void()>& fetched = {}, const ListReadRunner& runRead = {});
