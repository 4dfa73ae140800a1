#pragma once
// The hotspot list update as the helper runs it, in steps: the download
// into a private file, the check of that file while it streams past, and
// its installation as "/data/hotspots1.csv". None of them reads the list
// into a record table.
#include <cstdint>
#include <string>

#include "http/clock.h"

class CPrivateDownload;

// Downloaded lists wait in private files of this kind.
inline constexpr char16_t kListDownloadKind[] = u"hotspots";
inline constexpr char16_t kUpdatedListFile[] = u"/data/hotspots1.csv";

// Fetches the service's list into destination when it is newer than
// stamp. Returns the server's stamp when it is, 0 when it is not, -1 on
// failure (also for a URL that is not https, or without a destination).
int64_t FetchHotspotList(const std::u16string& url, DateStamp stamp, IClock& clock, const std::u16string& destination);

// Whether the downloaded file is a list with at least one complete record.
// A body without one (an error page, a line of text that reads as a
// header) would empty the finder and advance the stamp, so the next update
// would find nothing newer: no list at all. Tells the journal why not.
bool IsHotspotListDownload(const std::u16string& file);

// Installs the checked download as the updated list, readable by users.
bool InstallHotspotListDownload(CPrivateDownload& download);

// The three steps at once, for a caller that shares nothing between
// threads: the new stamp (> 0) when the file was replaced, 0 when the
// server's list is not newer, -1 on failure; no download stays behind. The
// clock sleeps between the looks at the request.
int64_t UpdateHotspotListFile(const std::u16string& url, DateStamp stamp, IClock& clock);
