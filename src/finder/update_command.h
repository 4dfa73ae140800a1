#pragma once
// The finder window's Update command: the helper fetches a newer hotspot
// list, installs it and records its stamp; the window reads the new list
// and tells the user how it went.
#include <functional>

#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "privileged/privileged_operations.h"

// Runs a job, perhaps on another thread, and returns once it has ended:
// true then, false when the caller stopped waiting (its window closed) and
// left the job to end on its own. The job touches nothing of the caller's.
using ListReadRunner = std::function<bool(std::function<void()> job)>;

enum class HotspotUpdateOutcome {
    Updated,         // a newer list is installed and shown
    Latest,          // the shown list is the server's latest
    NetworkProblem,  // nothing was fetched, the shown list stays
    Left,            // the window stopped waiting for the new list's read
};

// The new list is read through runRead (in place when not given).
HotspotUpdateOutcome RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view,
                                      const ListReadRunner& runRead = {});

// The string-table id of the message that tells the user the outcome; 0
// when there is nobody left to tell.
int HotspotUpdateMessage(HotspotUpdateOutcome outcome);
