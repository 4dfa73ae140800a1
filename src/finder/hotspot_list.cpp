#include "finder/hotspot_list.h"

#include <limits.h>

#include <algorithm>
#include <numeric>

#include "app/paths.h"
#include "app/text.h"
#include "platform/codepage.h"

namespace {

constexpr int kSkipColumn = -1;
constexpr int kIdColumn = -2;
constexpr int kEqaColumn = -3;

// What each column of the file holds.
constexpr std::array<int, 15> kColumns = {
    kIdColumn,
    static_cast<int>(HotspotField::LocationType),
    static_cast<int>(HotspotField::LocationName),
    static_cast<int>(HotspotField::StreetAddress),
    static_cast<int>(HotspotField::AddressLine2),
    static_cast<int>(HotspotField::Description),
    static_cast<int>(HotspotField::LastUpdated),
    static_cast<int>(HotspotField::AddressLine3),
    kSkipColumn,
    static_cast<int>(HotspotField::Ssids),
    kEqaColumn,
    static_cast<int>(HotspotField::Column11),
    static_cast<int>(HotspotField::Operator),
    static_cast<int>(HotspotField::Region),
    static_cast<int>(HotspotField::Column14),
};

bool IsTrimmed(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The trimmed characters are ASCII and the code page keeps ASCII as it is,
// so trimming the bytes before converting them gives the same text.
std::string_view TrimBytes(const CsvField& field)
{
    const char* begin = field.data;
    const char* end = field.data + field.length;
    while (begin < end && IsTrimmed(*begin))
        ++begin;
    while (end > begin && IsTrimmed(end[-1]))
        --end;
    return {begin, static_cast<size_t>(end - begin)};
}

// The code page's 256 characters, taken once from the code-page layer.
const std::array<char16_t, 256>& AnsiTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::string bytes(256, '\0');
        std::iota(bytes.begin(), bytes.end(), '\0');
        const std::u16string wide = FromAnsi(bytes);
        std::array<char16_t, 256> result{};
        std::copy(wide.begin(), wide.end(), result.begin());
        return result;
    }();
    return table;
}

// Optional sign, then digits up to the first non-digit; clamped to 32 bits.
int32_t ReadId(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT32_MAX} + 1)
            value = int64_t{INT32_MAX} + 1;  // already beyond either limit
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// "TRUE" in any ASCII case.
bool IsTrue(std::string_view text)
{
    constexpr std::string_view kTrue = "true";
    if (text.size() != kTrue.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kTrue[i])
            return false;
    }
    return true;
}

}  // namespace

CHotspotList::CHotspotList() = default;

CHotspotList::~CHotspotList()
{
    Clear();
}

void CHotspotList::Clear()
{
    records_.clear();
    records_.shrink_to_fit();
    DropCaches();
    ++generation_;
}

void CHotspotList::DropCaches()
{
    index_.reset();
    for (auto& order : columnOrders_)
        order = {};
    searchMasks_ = {};
}

void CHotspotList::Load()
{
    const std::u16string folder = GetExeFolder();
    Clear();
    if (ReadFile(folder + u"/data/hotspots1.csv") != CSV_OK) {
        Clear();
        ReadFile(folder + u"/data/hotspots.csv");
    }
}

int CHotspotList::ReadFile(const std::u16string& path)
{
    const std::string narrow = ToUtf8(path);
    // The platform's own limit on a path stands for the narrow path buffer.
    if (narrow.size() >= PATH_MAX)
        return CSV_CANNOT_OPEN;
    const int result = ReadCsvFile(narrow, &CHotspotList::OnCsvEvent, this);
    scratch_.clear();
    scratch_.shrink_to_fit();
    PackTexts();
    return result;
}

int CHotspotList::OnCsvEvent(int event, const CsvField* field, void* context)
{
    auto& list = *static_cast<CHotspotList*>(context);
    switch (event) {
    case CSV_EVENT_BEGIN:
        list.building_ = false;
        list.nextColumn_ = 0;
        list.headerPassed_ = false;
        break;
    case CSV_EVENT_END:
        list.FinishRecord();
        std::sort(list.records_.begin(), list.records_.end(), [](const CHotspotRecord& a, const CHotspotRecord& b) {
            return CHotspotRecord::CompareRecords(a, b) < 0;
        });
        // Anything cached about the records no longer holds.
        list.DropCaches();
        break;
    case CSV_EVENT_ROW_BEGIN:
        if (!list.headerPassed_)
            break;
        list.FinishRecord();
        list.building_ = true;
        list.nextColumn_ = 0;
        list.scratch_.clear();
        list.fieldLength_.fill(0);
        list.id_ = 0;
        list.eqaEnabled_ = false;
        break;
    case CSV_EVENT_FIELD:
        if (list.headerPassed_ && list.building_ && field)
            list.OnField(*field);
        break;
    case CSV_EVENT_ROW_END:
        if (!list.headerPassed_)
            list.headerPassed_ = true;
        else
            list.FinishRecord();
        break;
    default:
        break;
    }
    return 0;
}

void CHotspotList::PackTexts()
{
    // The sort left the records' text blocks in file order, scattered over
    // memory. Copied out in list order they lie front to back, so that a
    // filter pass reads memory in sequence instead of waiting on it.
    std::vector<CHotspotRecord> packed;
    packed.reserve(records_.size());
    for (const auto& record : records_)
        packed.push_back(record);
    records_.swap(packed);
}

void CHotspotList::OnField(const CsvField& field)
{
    const size_t column = nextColumn_++;
    if (column >= kColumns.size())
        return;
    const int target = kColumns[column];
    if (target == kSkipColumn)
        return;
    const std::string_view text = TrimBytes(field);
    if (target == kIdColumn) {
        id_ = ReadId(text);
    } else if (target == kEqaColumn) {
        eqaEnabled_ = IsTrue(text);
    } else {
        const auto& table = AnsiTable();
        fieldStart_[target] = static_cast<uint32_t>(scratch_.size());
        fieldLength_[target] = static_cast<uint32_t>(text.size());
        for (const char byte : text)
            scratch_ += table[static_cast<unsigned char>(byte)];
    }
}

void CHotspotList::FinishRecord()
{
    if (!building_)
        return;
    building_ = false;
    std::array<std::u16string_view, kHotspotTextFields> texts;
    for (size_t i = 0; i < kHotspotTextFields; ++i)
        if (fieldLength_[i] != 0)
            texts[i] = std::u16string_view(scratch_).substr(fieldStart_[i], fieldLength_[i]);
    CHotspotRecord record;
    record.SetTexts(texts);
    if (!record.IsComplete())
        return;
    record.SetId(id_);
    record.SetEqaEnabled(eqaEnabled_);
    records_.push_back(std::move(record));
}

const std::vector<SearchMasks>& CHotspotList::RecordSearchMasks()
{
    if (searchMasks_.size() != records_.size()) {
        searchMasks_.clear();
        searchMasks_.reserve(records_.size());
        for (const auto& record : records_)
            searchMasks_.push_back(record.SearchedMasks());
    }
    return searchMasks_;
}

std::shared_ptr<const CCategoryIndex> CHotspotList::CategoryIndex()
{
    if (!index_)
        index_ = std::make_shared<const CCategoryIndex>(records_);
    return index_;
}

const std::vector<std::u16string_view>& CHotspotList::CategoryValues(HotspotCategory category)
{
    CategoryIndex();
    return index_->Values(category);
}

const std::vector<uint32_t>& CHotspotList::ColumnOrder(int column)
{
    auto& order = columnOrders_.at(static_cast<size_t>(column));
    if (!order.empty() || records_.empty())
        return order;
    static constexpr std::array<int, 7> kCategoryOfColumn = {
        CATEGORY_TYPES, CATEGORY_LOCATIONS, CATEGORY_ADDRESSES, -1, CATEGORY_REGIONS, CATEGORY_OPERATORS, -1};
    order.resize(records_.size());
    const int category = kCategoryOfColumn[column];
    if (category >= 0) {
        // The value numbers already follow code-unit order: count them out.
        const auto index = CategoryIndex();
        const auto which = static_cast<HotspotCategory>(category);
        std::vector<uint32_t> starts(index->Values(which).size() + 1, 0);
        for (size_t r = 0; r < records_.size(); ++r)
            ++starts[index->ValueOf(which, r) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (size_t r = 0; r < records_.size(); ++r)
            order[starts[index->ValueOf(which, r)]++] = static_cast<uint32_t>(r);
    } else {
        const HotspotField field = column == 3 ? HotspotField::Description : HotspotField::Ssids;
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [this, field](uint32_t a, uint32_t b) {
            return records_[a].Text(field) < records_[b].Text(field);
        });
    }
    return order;
}
