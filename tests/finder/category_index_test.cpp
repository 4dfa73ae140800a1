#include "finder/category_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "finder/code_page_text.h"
#include "finder/hotspot_list.h"
#include "hotspot_rows.h"
#include "random_rows.h"
#include "support/temp_folder.h"

namespace {

std::u16string FieldOf(const CHotspotRecord& record, HotspotCategory category)
{
    switch (category) {
    case CATEGORY_TYPES: return record.LocationType();
    case CATEGORY_LOCATIONS: return record.LocationName();
    case CATEGORY_ADDRESSES: return record.StreetAddress();
    case CATEGORY_REGIONS: return record.Region();
    case CATEGORY_OPERATORS: return record.Operator();
    // An SSID field can hold several values, so it has no single answer here, and the callers
    // treat it apart.
    case CATEGORY_SSID: break;
    }
    return {};
}

// The index against the plain rules, record by record.
void ExpectIndexOf(const CCategoryIndex& index, const std::vector<CHotspotRecord>& records)
{
    for (int c = 0; c < kHotspotCategories; ++c) {
        const auto category = static_cast<HotspotCategory>(c);
        SCOPED_TRACE(c);
        // The set drops duplicates and sorts by UTF-16 code unit, which is just what Values must
        // deliver.
        std::set<std::u16string> distinct;
        for (const auto& record : records) {
            if (category != CATEGORY_SSID) {
                distinct.insert(FieldOf(record, category));
                continue;
            }
            for (const auto& piece : SplitAtChar(record.Ssids(), u','))
                if (!piece.empty())
                    distinct.insert(piece);
        }
        const auto& values = index.Values(category);
        EXPECT_TRUE(std::equal(values.begin(), values.end(), distinct.begin(), distinct.end()));

        // The boxes' order: ASCII case folded, equal ones in code-unit order.
        const auto& folded = index.FoldedOrder(category);
        ASSERT_EQ(folded.size(), values.size());
        for (size_t i = 1; i < folded.size(); ++i) {
            const int compared = CompareNoCase(values[folded[i - 1]], values[folded[i]]);
            // Values are in code-unit order, so comparing two positions compares their texts: "A"
            // comes before "a" though they fold alike. As the order is strict, no position can
            // occur twice, and with equal sizes each value is listed once.
            EXPECT_TRUE(compared < 0 || (compared == 0 && folded[i - 1] < folded[i])) << i;
        }
    }
    for (size_t r = 0; r < records.size(); ++r) {
        for (int c = 0; c < CATEGORY_SSID; ++c) {
            const auto category = static_cast<HotspotCategory>(c);
            EXPECT_EQ(index.Values(category)[index.ValueOf(category, r)], FieldOf(records[r], category));
        }
        std::vector<std::u16string> pieces;
        // kEmptySsidPiece is a marker and no position in Values, so it is tested before the
        // lookup. Order and repeats count here: "aB,,aB" must give "aB", an empty piece and "aB"
        // again.
        for (const uint32_t piece : index.SsidPiecesOf(r))
            pieces.push_back(piece == kEmptySsidPiece ? u"" : std::u16string(index.Values(CATEGORY_SSID)[piece]));
        EXPECT_EQ(pieces, SplitAtChar(records[r].Ssids(), u',')) << "record " << r;
    }
}

TEST(CategoryIndexTest, IndexOfTheReadEqualsASecondPassOnRandomLists)
{
    struct Case {
        uint32_t seed;
        size_t rows;
        // The same file read twice into the list, without a Clear between.
        bool readTwice;
        size_t padding;
    };
    const Case cases[] = {{1, 1, false, 0},  {2, 40, false, 0},      {3, 700, false, 0}, {4, 3000, false, 0},
                          {5, 300, true, 0}, {6, 20000, false, 100}, {7, 300, true, 100}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const auto path = FromUtf8(folder.Write("list.csv", CsvFile(RandomRows(c.seed, c.rows, c.padding))).string());
        CHotspotList list;
        ASSERT_EQ(list.ReadFile(path), CSV_OK);
        if (c.readTwice) {
            ASSERT_EQ(list.ReadFile(path), CSV_OK);
        }
        const auto& records = list.Records();
        ASSERT_EQ(records.size(), c.rows * (c.readTwice ? 2 : 1));
        const auto read = list.CategoryIndex();
        const CCategoryIndex secondPass(records);
        ExpectSameIndex(*read, secondPass, records.size());
        ExpectIndexOf(*read, records);
    }
}

}  // namespace
