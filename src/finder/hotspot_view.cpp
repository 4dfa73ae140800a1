#include "finder/hotspot_view.h"

#include <algorithm>
#include <numeric>

#include "base/text.h"
#include "finder/code_page_text.h"

namespace {

// Marks an application as running for as long as it lives.
class ApplyingMark {
public:
    // Remembers the earlier value instead of clearing the flag at the end, so a mark nested in
    // another leaves the outer one in force.
    explicit ApplyingMark(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ApplyingMark() { flag_ = was_; }

private:
    bool& flag_;
    bool was_;
};

// The order in which an application refills the boxes and a reset selects them.
constexpr std::array<HotspotCategory, kHotspotCategories> kRefillOrder = {
    CATEGORY_TYPES, CATEGORY_LOCATIONS, CATEGORY_OPERATORS, CATEGORY_ADDRESSES, CATEGORY_SSID, CATEGORY_REGIONS};

}  // namespace

std::u16string_view CFilterBox::SelectedText() const
{
    if (selected_ < 0 || static_cast<size_t>(selected_) >= entries_.size())
        return {};
    return entries_[static_cast<size_t>(selected_)];
}

std::u16string_view CFilterBox::FilterValue() const
{
    const std::u16string_view text = SelectedText();
    if (text.empty() || text == allText_)
        return {};
    return text;
}

void CFilterBox::Select(int index)
{
    // An index out of range selects nothing. The handler runs even if the selection stays the
    // same.
    selected_ = (index >= 0 && static_cast<size_t>(index) < entries_.size()) ? index : -1;
    if (onChange_)
        onChange_();
}

void CFilterBox::Fill(std::shared_ptr<const CCategoryIndex> index, HotspotCategory category,
                      const std::vector<uint8_t>* shown, bool emptyEntry)
{
    entries_.clear();
    selected_ = -1;
    index_ = std::move(index);
    // An empty text sorts before every other.
    if (emptyEntry)
        entries_.emplace_back();
    // The box's order puts the All entry before every value (only an empty
    // entry comes before it): SSID pieces are not trimmed, and one beginning
    // with a space or a control character must not take the All entry's place.
    entries_.emplace_back(allText_);
    if (index_) {
        const CValueTexts values = index_->Values(category);
        // A whole list's box holds every value: one allocation, not a dozen.
        if (!shown)
            entries_.reserve(values.size() + 2);
        for (const uint32_t value : index_->FoldedOrder(category))
            if (!shown || (*shown)[value])
                entries_.push_back(values[value]);
    }
}

int CFilterBox::FindStartingWith(std::u16string_view text) const
{
    const size_t count = entries_.size();
    for (size_t step = 1; step <= count; ++step) {
        // With three entries the order tried is 1, 2, 0, which leaves the All entry at the front
        // for last. An empty box never enters the loop, so there is no division by zero.
        const size_t i = step % count;
        const std::u16string_view entry = entries_[i];
        if (entry.size() >= text.size() && CompareNoCase(entry.substr(0, text.size()), text) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

CHotspotView::CHotspotView(CHotspotList& list)
    : list_(list), boxes_{CFilterBox(u" <All Types> "),     CFilterBox(u" <All Locations> "),
                          CFilterBox(u" <All Addresses> "), CFilterBox(u" <All Regions> "),
                          CFilterBox(u" <All Operators> "), CFilterBox(u" <All SSID> ")}
{
    for (auto& box : boxes_)
        box.SetChangeHandler([this] { ApplyFilters(); });
}

void CHotspotView::Reload()
{
    // Rows start as 0, 1, 2 and so on, the list's own order; neither the filters nor the sort
    // column are applied here.
    view_.resize(list_.Records().size());
    std::iota(view_.begin(), view_.end(), 0u);
    if (sink_)
        sink_->RowsReplaced();
    FillFilterBoxes();
}

void CHotspotView::FillFilterBoxes()
{
    // Selecting the first entries must not start applications.
    ApplyingMark mark(applying_);
    const auto index = list_.CategoryIndex();
    for (const HotspotCategory category : {CATEGORY_TYPES, CATEGORY_LOCATIONS, CATEGORY_ADDRESSES, CATEGORY_REGIONS,
                                           CATEGORY_OPERATORS, CATEGORY_SSID}) {
        boxes_[category].Fill(index, category, nullptr, false);
        boxes_[category].Select(0);
    }
    if (sink_)
        sink_->BoxesChanged();
}

void CHotspotView::ApplyFilters()
{
    if (applying_)
        return;
    ApplyingMark mark(applying_);

    const CSearchPattern search(searchText_);
    view_.clear();

    std::array<std::u16string, kHotspotCategories> values;
    bool anyFilter = false;
    for (int category = 0; category < kHotspotCategories; ++category) {
        values[category] = std::u16string(boxes_[category].FilterValue());
        anyFilter = anyFilter || !values[category].empty();
    }
    filterIndicator_ = anyFilter;
    if (sink_)
        sink_->ShowFilterIndicator(filterIndicator_);

    const auto index = list_.CategoryIndex();
    std::array<uint32_t, kHotspotCategories> wanted{};
    std::array<bool, kHotspotCategories> filtered{};
    for (int category = 0; category < kHotspotCategories; ++category) {
        const auto which = static_cast<HotspotCategory>(category);
        filtered[category] = !values[category].empty();
        // A value that no record has matches no record.
        wanted[category] = filtered[category] ? index->Find(which, values[category]) : kNoValue;
        shown_[category].assign(index->Values(which).size(), 0);
    }

    // The search looks at every record in one pass over the list's searched
    // texts; the filters then compare value numbers.
    const auto& records = list_.Records();
    const bool searching = !search.Empty();
    const bool hitsFound = searching && list_.FindSearchMatches(search, searchHits_);
    if (hitsFound && !anyFilter) {
        // Only the search decides: its hits are the rows.
        for (size_t r = 0; r < records.size(); ++r)
            if (searchHits_[r] != 0)
                view_.push_back(static_cast<uint32_t>(r));
    } else {
        for (size_t r = 0; r < records.size(); ++r) {
            const auto passes = [&](HotspotCategory category) {
                return !filtered[category] || index->ValueOf(category, r) == wanted[category];
            };
            if (!passes(CATEGORY_TYPES) || !passes(CATEGORY_LOCATIONS) || !passes(CATEGORY_OPERATORS) ||
                !passes(CATEGORY_REGIONS))
                continue;
            if (filtered[CATEGORY_SSID]) {
                const auto pieces = index->SsidPiecesOf(r);
                if (std::find(pieces.begin(), pieces.end(), wanted[CATEGORY_SSID]) == pieces.end())
                    continue;
            }
            if (!passes(CATEGORY_ADDRESSES))
                continue;
            if (searching && !(hitsFound ? searchHits_[r] != 0 : records[r].MatchesSearch(search)))
                continue;
            view_.push_back(static_cast<uint32_t>(r));
        }
    }

    // Once a box has every value of its category shown, its rows need not
    // be looked at any more; a wide search reaches that early.
    bool emptySsidShown = false;
    std::array<size_t, kHotspotCategories> unshown{};
    for (int category = 0; category < kHotspotCategories; ++category)
        unshown[category] = shown_[category].size();
    const auto show = [this, &unshown](int category, uint32_t value) {
        uint8_t& mark = shown_[category][value];
        unshown[category] -= mark ^ 1;
        mark = 1;
    };
    for (const uint32_t r : view_) {
        for (int category = 0; category < CATEGORY_SSID; ++category)
            if (unshown[category] != 0)
                show(category, index->ValueOf(static_cast<HotspotCategory>(category), r));
        if (unshown[CATEGORY_SSID] != 0 || (index->HasEmptySsidPiece() && !emptySsidShown)) {
            for (const uint32_t piece : index->SsidPiecesOf(r)) {
                if (piece == kEmptySsidPiece)
                    emptySsidShown = true;
                else
                    show(CATEGORY_SSID, piece);
            }
        }
    }

    for (const HotspotCategory category : kRefillOrder) {
        CFilterBox& box = boxes_[category];
        box.Fill(index, category, &shown_[category], category == CATEGORY_SSID && emptySsidShown);
        box.Select(filtered[category] ? box.FindStartingWith(values[category]) : 0);
    }
    if (sink_)
        sink_->BoxesChanged();

    SortView();
    if (sink_)
        sink_->RowsReplaced();
}

void CHotspotView::ResetFilters()
{
    if (!filterIndicator_)
        return;
    {
        // Covers the selections only: six changes then cost one application. Were the mark still
        // alive at ApplyFilters below, that call would return at once.
        ApplyingMark mark(applying_);
        for (const HotspotCategory category : kRefillOrder)
            boxes_[category].Select(0);
    }
    ApplyFilters();
}

void CHotspotView::SortByColumn(int column)
{
    // Column 7, one past the last, is let through and remembered, but SortView leaves the rows as
    // they are for it.
    if (column < 0 || column > kHotspotColumns)
        return;
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    SortView();
    if (sink_)
        sink_->RowsReordered();
}

void CHotspotView::SortView()
{
    if (sortColumn_ < 0 || sortColumn_ >= kHotspotColumns)
        return;
    // The list keeps every record in each column's order; the view's rows
    // are picked out of it, so a sort costs one pass.
    const size_t count = list_.Records().size();
    // With an order of 2, 0, 1 and rows 0 and 2 in the view, ascending gives 2, 0 and descending
    // 0, 2. Descending is the exact reverse, ties included.
    const auto& order = list_.ColumnOrder(sortColumn_);
    inView_.assign(count, 0);
    // Rows whose record number is past the list's present end are dropped, not sorted.
    for (const uint32_t record : view_)
        if (record < count)
            inView_[record] = 1;
    view_.clear();
    if (descending_) {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (inView_[*it])
                view_.push_back(*it);
    } else {
        for (const uint32_t record : order)
            if (inView_[record])
                view_.push_back(record);
    }
}

void CHotspotView::SetSearchText(std::u16string text)
{
    searchText_ = std::move(text);
    ApplyFilters();
}

const CHotspotRecord* CHotspotView::RecordAtRow(size_t row) const
{
    if (row >= view_.size())
        return nullptr;
    const auto& records = list_.Records();
    const uint32_t record = view_[row];
    // Checked again because the list may have become shorter since view_ was built.
    return record < records.size() ? &records[record] : nullptr;
}

std::u16string_view CHotspotView::CellText(size_t row, int column)
{
    // Indexed by list column, which is not the order of HotspotField. An entry left out would be
    // zero and so read as LocationType.
    static constexpr HotspotField kColumnFields[kHotspotColumns] = {
        HotspotField::LocationType, HotspotField::LocationName, HotspotField::StreetAddress, HotspotField::Description,
        HotspotField::Region,       HotspotField::Operator,     HotspotField::Ssids};
    const CHotspotRecord* record = RecordAtRow(row);
    if (!record || column < 0 || column >= kHotspotColumns)
        return {};
    cellText_.clear();
    // Both prefixes are two characters long, so the names start at the same offset with or without
    // the star: "* Cafe", "  Cafe".
    if (column == 0)
        cellText_.assign(record->EqaEnabled() ? u"* " : u"  ");
    AppendCodePageText(record->Bytes(kColumnFields[column]), cellText_);
    return cellText_;
}
