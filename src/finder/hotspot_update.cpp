#include "finder/hotspot_list.h"
#include "finder/list_download.h"

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    const int64_t result = UpdateHotspotListFile(url, stamp, clock);
    if (result > 0) {
        Clear();
        Load();
    }
    return result;
}
