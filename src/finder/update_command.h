#pragma once
// The finder window's Update command: fetches a newer hotspot list, records
// its stamp in the configuration and tells the user how it went.
#include "content/content_manager.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "http/clock.h"

#include <functional>

// Runs a job, perhaps on another thread, and returns once it has ended:
// true then, false when the caller stopped waiting (its window closed) and
// left the job to end on its own. The job touches nothing of the caller's.
using ListReadRunner = std::function<bool(std::function<void()> job)>;

// owner is the finder window, for the message box; fetched, when given, is
// called once the request, the read of its list and the saving of the stamp
// are over, before the message is shown. The fetched list is read through runRead (in place
// when not given). Returns Update's result; -1 and nothing shown when the
// runner was left.
int64_t RunHotspotUpdate(CContentManager& content, CHotspotList& list, CHotspotView& view, void* owner,
                         IClock& clock, const std::function<void()>& fetched = {},
                         const ListReadRunner& runRead = {});
