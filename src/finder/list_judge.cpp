/*
 * Accepts a download when it reads into a record table without error and holds at least one
 * record, and logs any refusal.
 */
#include "base/step_log.h"
#include "finder/hotspot_list.h"
#include "finder/list_download.h"

bool IsHotspotListDownload(const std::u16string& file)
{
    CHotspotList list;
    if (list.ReadFile(file) == CSV_OK && !list.Records().empty())
        return true;
    LogStep(LogLevel::Warning, "list-update",
            "hotspot list refused: the download is not a list with at least one hotspot",
            {{"NVX_RESULT", "not-a-list"}});
    return false;
}
