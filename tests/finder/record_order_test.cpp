/*
 * Adds records to a CRecordOrder one at a time and checks the positions that TakeOrder() returns,
 * with CHotspotRecord::CompareRecords as the reference. Chosen pairs try one rule each, and a
 * large generated set tries them mixed together.
 */
#include "finder/record_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Listed by weight: description counts only when the folded names are equal, street only when both
// are.
struct Keys {
    std::u16string name;
    std::u16string description;
    std::u16string street;
};

std::vector<CHotspotRecord> Records(const std::vector<Keys>& keys)
{
    std::vector<CHotspotRecord> records(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        records[i].SetText(HotspotField::LocationName, keys[i].name);
        records[i].SetText(HotspotField::Description, keys[i].description);
        records[i].SetText(HotspotField::StreetAddress, keys[i].street);
    }
    return records;
}

// The result lists positions in the order of adding: {1, 0} means the second record added comes
// first.
std::vector<uint32_t> OrderOf(const std::vector<CHotspotRecord>& records)
{
    CRecordOrder order;
    for (const auto& record : records)
        order.Add(record);
    return order.TakeOrder();
}

// The order is a permutation in which no record comes before one that
// CompareRecords puts ahead of it.
void ExpectListOrder(const std::vector<CHotspotRecord>& records, const std::vector<uint32_t>& order)
{
    ASSERT_EQ(order.size(), records.size());
    // Sorted, a permutation of n positions is exactly 0 to n-1, so a repeated or lost position
    // shows up here.
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> all(records.size());
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(sorted, all);
    for (size_t p = 1; p < order.size(); ++p)
        EXPECT_LE(CHotspotRecord::CompareRecords(records[order[p - 1]], records[order[p]]), 0) << "at " << p;
}

TEST(RecordOrderTest, PairsComeInCompareRecordsOrder)
{
    struct Case {
        const char* what;
        Keys first;
        Keys second;
    };
    // Texts with a zero inside pass their length, because a string made from the pointer alone
    // would end at the zero.
    const Case cases[] = {
        {"case folded", {u"alpha", u"", u""}, {u"Zeta", u"", u""}},
        {"prefix first", {u"Park", u"", u""}, {u"park lane", u"", u""}},
        {"past the eighth character", {u"Harbour Cafe 1", u"", u""}, {u"Harbour Cafe 2", u"", u""}},
        {"missing before a zero", {u"ab", u"", u""}, {std::u16string(u"ab\0", 3), u"", u""}},
        {"zero inside the key", {std::u16string(u"ab\0a", 4), u"", u""}, {std::u16string(u"ab\0b", 4), u"", u""}},
        {"code units above Latin-1", {u"z", u"", u""}, {u"\u20ac", u"", u""}},
        {"only A-Z fold", {u"\u00c9", u"", u""}, {u"\u00e9", u"", u""}},
        {"description decides", {u"Same", u"a", u"z"}, {u"SAME", u"B", u"a"}},
        {"street decides", {u"Same", u"d", u"1 High Street"}, {u"same", u"D", u"2 High Street"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pair is added in the wrong order, so an order that merely kept the input would give
        // {0, 1} and fail.
        const auto records = Records({c.second, c.first});
        ASSERT_LT(CHotspotRecord::CompareRecords(records[1], records[0]), 0);
        EXPECT_EQ(OrderOf(records), (std::vector<uint32_t>{1, 0}));
    }
}

TEST(RecordOrderTest, ManyRecordsOverASmallAlphabetComeInCompareRecordsOrder)
{
    // Few letters, so that texts and their folded forms repeat often.
    const std::u16string alphabet = std::u16string(u"aAbB ") + char16_t{0} + u"\u00e9\u20ac";
    // A fixed seed gives the same records on each run.
    uint32_t seed = 11;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const auto text = [&] {
        std::u16string t;
        // Lengths run from 0 to 10, so there are empty texts and texts on both sides of eight
        // characters.
        for (size_t n = next() % 11; n > 0; --n)
            t += alphabet[next() % alphabet.size()];
        return t;
    };
    std::vector<Keys> keys;
    for (int i = 0; i < 2000; ++i)
        keys.push_back({text(), text(), text()});
    const auto records = Records(keys);
    // Records that compare equal may come in either order here.
    ExpectListOrder(records, OrderOf(records));
}

TEST(RecordOrderTest, NoRecordsGiveAnEmptyOrder)
{
    CRecordOrder order;
    EXPECT_TRUE(order.TakeOrder().empty());
}

}  // namespace
