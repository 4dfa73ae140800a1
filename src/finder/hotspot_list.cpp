#include "finder/hotspot_list.h"

#include <limits.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <numeric>

#include "base/paths.h"
#include "base/text.h"
#include "finder/code_page_text.h"
#include "finder/hotspot_columns.h"
#include "finder/large_pages.h"
#include "finder/list_cache.h"
#include "finder/record_order.h"

namespace {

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
    texts_.clear();
    searched_.Clear();
    DropCaches();
    folded_ = {};
    foldedEnds_ = {};
    foldedLetters_ = {};
    mapping_.reset();
    fromCache_ = false;
    ++generation_;
}

void CHotspotList::Adopt(CMappedList&& mapped)
{
    Clear();
    ReserveInLargePages(records_, mapped.records.size());
    for (const CCachedRecord& cached : mapped.records) {
        CHotspotRecord& record = records_.emplace_back();
        record.SetSharedTexts(mapped.texts.data() + cached.textStart, cached.ends);
        record.SetId(cached.id);
        record.SetEqaEnabled(cached.eqaEnabled != 0);
    }
    index_ = std::make_shared<const CCategoryIndex>(std::move(mapped.index));
    folded_ = mapped.folded;
    foldedEnds_ = mapped.foldedEnds;
    foldedLetters_ = mapped.letters;
    mapping_ = std::move(mapped.keep);
    fromCache_ = true;
}

void CHotspotList::ReplaceWith(CHotspotList&& loaded)
{
    Clear();
    records_ = std::move(loaded.records_);
    texts_ = std::move(loaded.texts_);
    searched_ = std::move(loaded.searched_);
    index_ = std::move(loaded.index_);
    columnOrders_ = std::move(loaded.columnOrders_);
    mapping_ = std::move(loaded.mapping_);
    fromCache_ = loaded.fromCache_;
    folded_ = loaded.folded_;
    foldedEnds_ = loaded.foldedEnds_;
    foldedLetters_ = loaded.foldedLetters_;
    loaded.Clear();
}

void CHotspotList::DropCaches()
{
    index_.reset();
    for (auto& order : columnOrders_)
        order = {};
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
    // Every character of a text comes from a byte of the file of its own,
    // so the file's size bounds what a read can add.
    struct stat info {};
    readCapacity_ = ::stat(narrow.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    // However the read ends, the numbering thread is done with the list.
    struct NumberingStop {
        std::unique_ptr<CBackgroundNumbering>& numbering;
        ~NumberingStop() { numbering.reset(); }
    } stop{numbering_};
    return ReadCsvFile(narrow, &CHotspotList::OnCsvEvent, this);
}

int CHotspotList::OnCsvEvent(int event, const CsvField* field, void* context)
{
    auto& list = *static_cast<CHotspotList*>(context);
    switch (event) {
    case CSV_EVENT_BEGIN:
        list.building_ = false;
        list.nextColumn_ = 0;
        list.headerPassed_ = false;
        list.texts_.emplace_back(list.readCapacity_);
        // A record is rarely shorter than a hundred bytes of the file.
        ReserveInLargePages(list.records_, list.readCapacity_ / 100);
        list.searched_.BeginBlock();
        list.searched_.Reserve(list.readCapacity_ / 100);
        if (list.order_.Count() == list.records_.size()) {
            list.order_.Reserve(list.readCapacity_ / 100);
            list.categoryTexts_.Reserve(list.readCapacity_ / 100);
            list.numbering_ = std::make_unique<CBackgroundNumbering>(list.records_.data(), list.records_.size(),
                                                                     list.order_, list.categoryTexts_, list.searched_);
        }
        break;
    case CSV_EVENT_END:
        list.FinishRecord();
        if (list.numbering_) {
            list.numbering_->Finish(list.records_.size());
            list.numbering_.reset();
        }
        // The blocks' unused ends and the room reserved for more records go
        // before the sort takes memory of its own.
        for (auto& block : list.texts_)
            block.Finish();
        ReleaseUnusedRoom(list.records_);
        list.searched_.ReleaseReservedRoom();
        // Anything cached about the records no longer holds.
        list.DropCaches();
        list.SortRecords();
        break;
    case CSV_EVENT_ROW_BEGIN:
        if (!list.headerPassed_)
            break;
        list.FinishRecord();
        list.StartRecord();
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
    default: break;
    }
    return 0;
}

void CHotspotList::StartRecord()
{
    building_ = true;
    nextColumn_ = 0;
    recordStart_ = texts_.back().Size();
    nextField_ = 0;
    ends_.fill(0);
    id_ = 0;
    eqaEnabled_ = false;
}

size_t CHotspotList::RecordLength() const
{
    return texts_.back().Size() - recordStart_;
}

char* CHotspotList::TextRoom(size_t bytes)
{
    if (texts_.back().Room() < bytes) {
        // Only a file that grew while being read gets here: the record
        // moves on to a new block.
        const size_t length = RecordLength();
        CTextArena block(std::max<size_t>(size_t{1} << 20, length + bytes));
        std::memcpy(block.Extend(length), texts_.back().Data() + recordStart_, length);
        texts_.back().Truncate(recordStart_);
        texts_.back().Finish();
        texts_.push_back(std::move(block));
        searched_.BeginBlock();
        recordStart_ = 0;
    }
    return texts_.back().Extend(bytes);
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
        return;
    }
    if (target == kEqaColumn) {
        eqaEnabled_ = IsTrue(text);
        return;
    }
    // Columns come in the order of the record's texts: those a row skipped
    // stay empty.
    const auto index = static_cast<size_t>(target);
    const size_t length = RecordLength();
    for (; nextField_ < index; ++nextField_)
        ends_[nextField_] = static_cast<uint16_t>(length);
    std::memcpy(TextRoom(text.size()), text.data(), text.size());
    ends_[index] = static_cast<uint16_t>(length + text.size());
    nextField_ = index + 1;
}

void CHotspotList::FinishRecord()
{
    if (!building_)
        return;
    building_ = false;
    const size_t length = RecordLength();
    for (; nextField_ < kHotspotTextFields; ++nextField_)
        ends_[nextField_] = static_cast<uint16_t>(length);
    const bool complete = CHotspotRecord::IsComplete(ends_);
    if (!complete) {
        texts_.back().Truncate(recordStart_);
        return;
    }
    CHotspotRecord record;
    record.SetSharedTexts(texts_.back().Data() + recordStart_, ends_);
    record.SetId(id_);
    record.SetEqaEnabled(eqaEnabled_);
    searched_.KeepRecord(texts_.back().Size());
    if (numbering_ && records_.size() == records_.capacity()) {
        // One more record moves them all: this thread numbers the rest.
        numbering_->Finish(records_.size());
        numbering_.reset();
    }
    if (!numbering_)
        searched_.NoteLetters(record);
    if (!numbering_ && order_.Count() == records_.size()) {
        order_.Add(record);
        categoryTexts_.Add(record);
    }
    records_.push_back(std::move(record));
    constexpr size_t kPublishEvery = 4096;
    if (numbering_ && records_.size() % kPublishEvery == 0)
        numbering_->Publish(records_.size());
}

void CHotspotList::SortRecords()
{
    // Records of an earlier read had their texts numbered by that read's sort.
    if (order_.Count() != records_.size()) {
        order_ = {};
        categoryTexts_ = {};
        for (const auto& record : records_) {
            order_.Add(record);
            categoryTexts_.Add(record);
        }
    }
    order_.ReleaseLookups();
    categoryTexts_.ReleaseLookups();
    // The numbering's tables and the blocks its growing arrays left behind
    // go back before the sort takes memory of its own.
    malloc_trim(0);
    // The filter boxes' values only read the texts that the order ranks,
    // and the records' moves need nothing of the index: a second thread
    // makes the values while this one makes the order, and then moves the
    // records while this one makes the index in the memory the order gave back.
    auto valuesMaking = std::async(std::launch::async, [this] { return CCategoryValues(order_, categoryTexts_); });
    const std::vector<uint32_t> order = order_.Order();
    {
        std::vector<uint32_t> position(order.size());
        for (size_t p = 0; p < order.size(); ++p)
            position[order[p]] = static_cast<uint32_t>(p);
        for (auto& listPosition : searched_.ListPositions())
            listPosition = position[listPosition];
    }
    auto moving = std::async(std::launch::async, [this, &order] { MoveRecords(order); });
    index_ =
        std::make_shared<const CCategoryIndex>(valuesMaking.get(), std::move(order_), std::move(categoryTexts_), order);
    moving.get();
    order_ = {};
    categoryTexts_ = {};
    // The sort's working memory lay in the heap's middle: give it back.
    malloc_trim(0);
}

void CHotspotList::MoveRecords(const std::vector<uint32_t>& order)
{
    // Cycle by cycle, in place: a second array of the records would be the
    // largest block of the whole read.
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        CHotspotRecord held = std::move(records_[start]);
        size_t p = start;
        while (order[p] != start) {
            const size_t from = order[p];
            records_[p] = std::move(records_[from]);
            placed[p] = true;
            p = from;
        }
        records_[p] = std::move(held);
        placed[p] = true;
    }
}

bool CHotspotList::FindSearchMatches(const CSearchPattern& pattern, std::vector<uint8_t>& hits) const
{
    if (fromCache_)
        return FindAllFolded(pattern, folded_, foldedEnds_, foldedLetters_, hits);
    return searched_.FindAll(pattern, texts_, records_, hits);
}

std::vector<uint64_t> CHotspotList::SearchedLettersInListOrder() const
{
    if (fromCache_)
        return {foldedLetters_.begin(), foldedLetters_.end()};
    std::vector<uint64_t> letters = searched_.LettersInListOrder();
    if (letters.size() != records_.size()) {
        letters.resize(records_.size());
        for (size_t p = 0; p < records_.size(); ++p)
            letters[p] = SearchedLetters(records_[p]);
    }
    return letters;
}

std::shared_ptr<const CCategoryIndex> CHotspotList::CategoryIndex()
{
    if (!index_)
        index_ = std::make_shared<const CCategoryIndex>(records_);
    return index_;
}

CValueTexts CHotspotList::CategoryValues(HotspotCategory category)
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
            return CodePageLess(records_[a].Bytes(field), records_[b].Bytes(field));
        });
    }
    return order;
}
