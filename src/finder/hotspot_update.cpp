#include "finder/hotspot_list.h"
#include "finder/list_download.h"
#include "platform/private_file.h"

int64_t CHotspotList::Update(const std::u16string& url, DateStamp stamp, IClock& clock)
{
    CPrivateDownload download(kListDownloadKind);
    const int64_t fetched = FetchHotspotList(url, stamp, clock, download.Path());
    if (fetched <= 0)
        return fetched;
    if (!IsHotspotListDownload(download.Path()) || !InstallHotspotListDownload(download))
        return -1;
    Clear();
    Load();
    return fetched;
}
