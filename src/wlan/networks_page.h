#pragma once
// The wizard's adapter choice (page 137): list 1009 of the adapters'
// descriptions and the selected index, which lasts while the wizard runs.
#include <vector>

#include "wlan/drop_down_list.h"
#include "wlan/wizard_network_service.h"

class CNetworksPage {
public:
    // The wizard's records; they must outlive the page's showings.
    void SetRecords(const std::vector<WlanInterfaceRecord>* records) { records_ = records; }
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int index) { selectedIndex_ = index; }

    // As the page opens: every description in record order, the entry at
    // the selected index selected (none when it is out of range).
    void Open();
    // What the page shows; the user's choice goes to List().Select.
    CDropDownList& List() { return list_; }
    const CDropDownList& List() const { return list_; }
    // "Next >": the list's selection (-1 for none) becomes the selected index.
    void Next() { selectedIndex_ = list_.Selected(); }

private:
    const std::vector<WlanInterfaceRecord>* records_ = nullptr;
    CDropDownList list_;
    int selectedIndex_ = 0;
};
