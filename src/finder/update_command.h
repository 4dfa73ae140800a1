#pragma once
// The finder window's Update command: the helper fetches a newer hotspot
// list, installs it and records its stamp; the window reads the new list
// and tells the user how it went.
#include "bus/privileged_operations.h"
#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"

#include <functional>

#include <memory>
#include <string>

// The update's steps, for a window that reads the new list away from its
// thread: the read (any thread; it touches nothing of the shown list, and
// writes the list's cache file when given one), then on the window's thread
// the shown list taking the new one, then the message.
std::shared_ptr<CHotspotList> ReadUpdatedList(int sortColumn, const std::string& cacheFile);
void ShowUpdatedList(CHotspotList& list, CHotspotView& view, CHotspotList&& read);
// owner is the finder window, for the message box.
void ReportHotspotUpdate(void* owner, int64_t result);

// The whole update in place: the helper fetches and installs the list, the
// new list is read and shown, and the user is told. Returns the update's result.
int64_t RunHotspotUpdate(IPrivilegedOperations& privileged, CHotspotList& list, CHotspotView& view, void* owner);
