#pragma once
// The finder window's Update command: the helper fetches a newer hotspot
// list, installs it and records its stamp; the window reads the new list
// and tells the user how it went.
#include <cstdint>
#include <memory>
#include <string>

#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "privileged/privileged_operations.h"

enum class HotspotUpdateOutcome {
    Updated,         // a newer list is installed and shown
    Latest,          // the shown list is the server's latest
    NetworkProblem,  // nothing was fetched, the shown list stays
};

// What the helper's answer to UpdateHotspotList means once the new list,
// if there is one, is shown.
HotspotUpdateOutcome UpdateOutcomeOf(int64_t helperResult);

// The update's steps after the helper's answer, for a window that reads the
// new list away from its thread: the read (any thread; it touches nothing
// of the shown list, and writes the list's cache file when given one), then
// on the window's thread the shown list taking the new one.
std::shared_ptr<CHotspotList> ReadUpdatedList(int sortColumn, const std::string& cacheFile);
void ShowUpdatedList(CHotspotList& list, CHotspotView& view, CHotspotList&& read);

// The whole update in place, without a cache file.
HotspotUpdateOutcome RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view);

// The string-table id of the message that tells the user the outcome.
int HotspotUpdateMessage(HotspotUpdateOutcome outcome);
