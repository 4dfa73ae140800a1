#include "finder/hotspot_record.h"

#include <algorithm>

#include "app/text.h"

std::u16string_view CHotspotRecord::Text(HotspotField field) const
{
    if (text_.empty())
        return {};
    const size_t index = static_cast<size_t>(field);
    const size_t begin = Begin(index);
    return std::u16string_view(text_).substr(begin, ends_[index] - begin);
}

void CHotspotRecord::SetTexts(const std::array<std::u16string_view, kHotspotTextFields>& texts)
{
    size_t total = 0;
    for (const auto& text : texts)
        total += std::min(text.size(), kHotspotMaxFieldChars) + 1;
    std::u16string block;
    block.reserve(total);
    for (size_t i = 0; i < kHotspotTextFields; ++i) {
        block.append(texts[i].substr(0, kHotspotMaxFieldChars));
        ends_[i] = static_cast<uint16_t>(block.size());
        block += u'\0';
    }
    text_.swap(block);
}

void CHotspotRecord::SetText(HotspotField field, std::u16string_view text)
{
    // The old block stays alive until the new one is built from it.
    std::array<std::u16string_view, kHotspotTextFields> texts;
    for (size_t i = 0; i < kHotspotTextFields; ++i)
        texts[i] = Text(static_cast<HotspotField>(i));
    texts[static_cast<size_t>(field)] = text;
    SetTexts(texts);
}

bool CHotspotRecord::IsComplete() const
{
    return !LocationName().empty() && !LocationType().empty() && !StreetAddress().empty() && !Ssids().empty() &&
           !Region().empty() && !Operator().empty();
}

bool CHotspotRecord::MatchesSearch(std::u16string_view text) const
{
    return MatchesSearch(CSearchPattern(text));
}

bool CHotspotRecord::MatchesSearch(const CSearchPattern& pattern) const
{
    if (pattern.Empty() || text_.empty())
        return false;
    if (pattern.HoldsZero()) {
        // Such a text could reach across fields in the block: try each field.
        for (size_t i = 0; i < kHotspotSearchedFields; ++i)
            if (pattern.OccursIn(Text(static_cast<HotspotField>(i))))
                return true;
        return false;
    }
    const size_t searchedEnd = ends_[kHotspotSearchedFields - 1];
    return pattern.OccursIn(std::u16string_view(text_).substr(0, searchedEnd));
}

SearchMasks CHotspotRecord::SearchedMasks() const
{
    SearchMasks masks;
    if (!text_.empty())
        masks.Add(std::u16string_view(text_).substr(0, ends_[kHotspotSearchedFields - 1]));
    return masks;
}

void CHotspotRecord::PrefetchSearched() const
{
    const char* bytes = reinterpret_cast<const char*>(text_.data());
    const size_t size = text_.empty() ? 0 : ends_[kHotspotSearchedFields - 1] * sizeof(char16_t);
    for (size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(bytes + offset);
}

int CHotspotRecord::CompareRecords(const CHotspotRecord& a, const CHotspotRecord& b)
{
    int order = CompareNoCase(a.LocationName(), b.LocationName());
    if (order == 0)
        order = CompareNoCase(a.Description(), b.Description());
    if (order == 0)
        order = CompareNoCase(a.StreetAddress(), b.StreetAddress());
    return order;
}
