#pragma once
// The finder window's Update command: fetches a newer hotspot list, records
// its stamp in the configuration and tells the user how it went.
#include "content/content_manager.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "http/clock.h"

#include <functional>

// owner is the finder window, for the message box; fetched, when given, is
// called as soon as the request is over, before anything is shown. Returns
// Update's result.
int64_t RunHotspotUpdate(CContentManager& content, CHotspotList& list, CHotspotView& view, void* owner,
                         IClock& clock, const std::function<void()>& fetched = {});
