#pragma once
// Random hotspot lists for the tests that compare two ways of making the
// same list, and the comparison of their category indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "finder/category_index.h"
#include "hotspot_rows.h"

// Few characters, so that values repeat, differ only in case, are prefixes
// of each other, and bytes above 127 stand for code units out of byte order.
inline std::string RandomText(uint32_t& seed, const std::string& alphabet, size_t maxLength)
{
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::string text;
    for (size_t n = 1 + next() % maxLength; n > 0; --n)
        text += alphabet[next() % alphabet.size()];
    return text;
}

// padding: bytes added to each row's second address line, which no
// category looks at; long rows are numbered beside the parsing to the end.
inline std::vector<HotspotRow> RandomRows(uint32_t seed, size_t count, size_t padding)
{
    const std::string letters = "aAbB\x80\xe9";
    std::vector<HotspotRow> rows(count);
    for (auto& row : rows) {
        row.type = RandomText(seed, letters, 2);
        row.name = RandomText(seed, letters, 4);
        row.street = RandomText(seed, letters + ",", 4);
        row.description = RandomText(seed, letters, 3);
        row.region = RandomText(seed, letters, 2);
        row.op = RandomText(seed, letters, 2);
        // Pieces cut at commas, empty ones among them.
        row.ssids = RandomText(seed, "aB,\xe9", 6);
        row.line2 = std::string(padding, 'x');
    }
    return rows;
}

inline void ExpectSameIndex(const CCategoryIndex& read, const CCategoryIndex& secondPass, size_t records)
{
    for (int c = 0; c < kHotspotCategories; ++c) {
        const auto category = static_cast<HotspotCategory>(c);
        SCOPED_TRACE(c);
        EXPECT_EQ(read.Values(category), secondPass.Values(category));
        EXPECT_TRUE(std::ranges::equal(read.FoldedOrder(category), secondPass.FoldedOrder(category)));
    }
    EXPECT_EQ(read.HasEmptySsidPiece(), secondPass.HasEmptySsidPiece());
    for (size_t r = 0; r < records; ++r) {
        for (int c = 0; c < CATEGORY_SSID; ++c)
            EXPECT_EQ(read.ValueOf(static_cast<HotspotCategory>(c), r),
                      secondPass.ValueOf(static_cast<HotspotCategory>(c), r));
        const auto a = read.SsidPiecesOf(r);
        const auto b = secondPass.SsidPiecesOf(r);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "record " << r;
    }
}
