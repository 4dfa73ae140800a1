#include "wlan/drop_down_list.h"

#include "base/text.h"

void CDropDownList::Clear()
{
    entries_.clear();
    selected_ = -1;
}

void CDropDownList::Add(std::u16string text)
{
    entries_.push_back(std::move(text));
}

void CDropDownList::Select(int index)
{
    selected_ = (index >= 0 && static_cast<size_t>(index) < entries_.size()) ? index : -1;
}

int CDropDownList::SelectString(std::u16string_view text)
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::u16string_view entry = entries_[i];
        if (entry.size() >= text.size() && EqualsNoCase(entry.substr(0, text.size()), text)) {
            selected_ = static_cast<int>(i);
            return selected_;
        }
    }
    return -1;
}
