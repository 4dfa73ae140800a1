#include "wlan/networks_page.h"

void CNetworksPage::Open()
{
    list_.Clear();
    if (records_)
        for (const auto& record : *records_)
            list_.Add(record.description);
    list_.Select(selectedIndex_);
}
