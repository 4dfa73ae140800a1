#pragma once
// What the finder window shows of the hotspot list: the indices of the
// records that pass the six filter boxes and the search text, in the order
// of the last header click. The window forwards its events here and shows
// the result; nothing here needs a window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "finder/category_index.h"
#include "finder/hotspot_list.h"

// A drop-down list that keeps its entries sorted without regard to ASCII
// case, an empty entry first and the All entry next. Entries are views: the
// box keeps the index that holds their texts.
class CFilterBox {
public:
    explicit CFilterBox(std::u16string allText) : allText_(std::move(allText)) {}
    CFilterBox(const CFilterBox&) = delete;
    CFilterBox& operator=(const CFilterBox&) = delete;

    const std::u16string& AllText() const { return allText_; }
    size_t Count() const { return entries_.size(); }
    std::u16string_view Entry(size_t index) const { return entries_[index]; }
    int Selected() const { return selected_; }
    // The selected entry's text; empty when none is selected.
    std::u16string_view SelectedText() const;
    // What the box filters by: the selected text unless it is empty or the
    // All text; empty means the category is not filtered.
    std::u16string_view FilterValue() const;

    // Selects an entry (-1 for none) and raises the change notification,
    // whoever asked for it, as a drop-down list does.
    void Select(int index);
    void SetChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

    // Empties the box and adds its All text and the category's values (only
    // those marked in shown when given), and an empty entry when asked, each
    // where a sorted list puts it. Nothing is selected afterwards.
    void Fill(std::shared_ptr<const CCategoryIndex> index, HotspotCategory category, const std::vector<uint8_t>* shown,
              bool emptyEntry);
    // The first entry beginning with text (ASCII case folded), looking from
    // the second entry on and then at the first; -1 when none does.
    int FindStartingWith(std::u16string_view text) const;

private:
    std::u16string allText_;
    std::shared_ptr<const CCategoryIndex> index_;
    std::vector<std::u16string_view> entries_;
    int selected_ = -1;
    std::function<void()> onChange_;
};

// What the window does when the view changes.
class IHotspotViewSink {
public:
    virtual ~IHotspotViewSink() = default;
    // Shows the reset button's active or inactive picture and registers its
    // tooltip again.
    virtual void ShowFilterIndicator(bool active) = 0;
    // The rows were replaced: drop them and take the view's new length.
    virtual void RowsReplaced() = 0;
    // The same rows in a new order: repaint them.
    virtual void RowsReordered() = 0;
    // Entries or selections of the filter boxes changed.
    virtual void BoxesChanged() = 0;
};

// List columns, left to right.
constexpr int kHotspotColumns = 7;

class CHotspotView {
public:
    explicit CHotspotView(CHotspotList& list);
    CHotspotView(const CHotspotView&) = delete;
    CHotspotView& operator=(const CHotspotView&) = delete;

    void SetSink(IHotspotViewSink* sink) { sink_ = sink; }

    // Every record in list order, the boxes filled from the whole list;
    // sort column, search text and filter indicator stay as they are.
    void Reload();
    void FillFilterBoxes();
    void ApplyFilters();
    void ResetFilters();
    // Columns 0 to 7 are taken; the same column again turns the direction.
    void SortByColumn(int column);
    void SortView();
    // The search box's text changed.
    void SetSearchText(std::u16string text);

    CFilterBox& Box(HotspotCategory category) { return boxes_[category]; }
    const CFilterBox& Box(HotspotCategory category) const { return boxes_[category]; }
    const std::vector<uint32_t>& Rows() const { return view_; }
    size_t RowCount() const { return view_.size(); }
    // The record shown in a row; null beyond the rows.
    const CHotspotRecord* RecordAtRow(size_t row) const;
    // A cell's text, valid until the next request.
    std::u16string_view CellText(size_t row, int column);

    const std::u16string& SearchText() const { return searchText_; }
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }
    bool FilterIndicator() const { return filterIndicator_; }
    bool Applying() const { return applying_; }

private:
    CHotspotList& list_;
    IHotspotViewSink* sink_ = nullptr;
    CFilterBox boxes_[kHotspotCategories];
    std::vector<uint32_t> view_;
    std::u16string searchText_;
    int sortColumn_ = 1;
    bool descending_ = false;
    bool filterIndicator_ = false;
    bool applying_ = false;
    std::u16string cellText_;
    // Reused between applications.
    std::array<std::vector<uint8_t>, kHotspotCategories> shown_;
    std::vector<uint8_t> inView_;
    std::vector<uint8_t> searchHits_;
};
