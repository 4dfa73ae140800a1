#pragma once
// A drop-down list as the setup wizard's pages hold it: entries in the order
// they were added and one selection. The Qt pages show what it holds.
#include <string>
#include <string_view>
#include <vector>

class CDropDownList {
public:
    // Removes every entry; nothing is selected afterwards.
    void Clear();
    void Add(std::u16string text);

    const std::vector<std::u16string>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    // The selected index, -1 when none is.
    int Selected() const { return selected_; }

    // An index beyond the entries selects none.
    void Select(int index);
    // Selects the first entry that begins with text, ignoring ASCII case;
    // without one the selection stays. Returns the entry's index or -1.
    int SelectString(std::u16string_view text);

private:
    std::vector<std::u16string> entries_;
    int selected_ = -1;
};
