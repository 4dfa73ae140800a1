#include "finder/hotspot_list.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/paths.h"
#include "base/text.h"
#include "hotspot_rows.h"
#include "support/temp_folder.h"

namespace {

// The folder and list are made anew for each test; within a test, Read may be called many times.
class HotspotListTest : public testing::Test {
protected:
    // Reads the text as a list file into a fresh list.
    int Read(const std::string& text)
    {
        // ReadFile adds to the records already held, so without this the loops below would count
        // the rows of earlier cases too.
        list.Clear();
        return list.ReadFile(ToWide(folder.Write("list.csv", text)));
    }
    static std::u16string ToWide(const std::filesystem::path& path) { return FromUtf8(path.string()); }
    std::vector<std::u16string> Names() const
    {
        // Owned copies, so the names stay valid when the list is cleared or read again.
        std::vector<std::u16string> names;
        for (const auto& record : list.Records())
            names.emplace_back(record.LocationName());
        return names;
    }

    TempFolder folder;
    CHotspotList list;
};

TEST_F(HotspotListTest, ReadsEveryColumnTrimmed)
{
    // Counting from 0, the row has 16 columns. Column 8 (99999) and column 15 (ignored) are not
    // looked for below. Spaces and tabs go from both ends, even inside quotes, while the line
    // break within the description stays.
    const std::string row =
        " 42 ,\tCafe , Corner Cafe,\"1 Main Street, Unit 2\",Floor 3,\" Near the\r\nstation \",2024-01-31 10:00,"
        "Springfield,99999,\"Nuvella,Nuvella Free\", true ,+1 555,Nuvella Net,North Region,extra,ignored\r\n";
    ASSERT_EQ(Read(kHotspotHeader + row), CSV_OK);
    ASSERT_EQ(list.Records().size(), 1u);
    const CHotspotRecord& r = list.Records()[0];
    EXPECT_EQ(r.Id(), 42);
    EXPECT_EQ(r.LocationType(), u"Cafe");
    EXPECT_EQ(r.LocationName(), u"Corner Cafe");
    EXPECT_EQ(r.StreetAddress(), u"1 Main Street, Unit 2");
    EXPECT_EQ(r.AddressLine2(), u"Floor 3");
    EXPECT_EQ(r.Description(), u"Near the\r\nstation");
    EXPECT_EQ(r.LastUpdated(), u"2024-01-31 10:00");
    EXPECT_EQ(r.AddressLine3(), u"Springfield");
    EXPECT_EQ(r.Ssids(), u"Nuvella,Nuvella Free");
    EXPECT_TRUE(r.EqaEnabled());
    EXPECT_EQ(r.Column11(), u"+1 555");
    EXPECT_EQ(r.Operator(), u"Nuvella Net");
    EXPECT_EQ(r.Region(), u"North Region");
    EXPECT_EQ(r.Column14(), u"extra");
}

TEST_F(HotspotListTest, ConvertsFromTheCodePage)
{
    HotspotRow row;
    // Each hex escape ends at the next character, as neither the space nor the u is a hex digit.
    // The bytes 0xE9 and 0x80 must become U+00E9 and U+20AC.
    row.name = "Caf\xe9 \x80uro";
    ASSERT_EQ(Read(CsvFile({row})), CSV_OK);
    ASSERT_EQ(list.Records().size(), 1u);
    EXPECT_EQ(list.Records()[0].LocationName(), u"Caf\u00e9 \u20acuro");
}

TEST_F(HotspotListTest, HeaderOnlyGivesAnEmptyList)
{
    // The first row is skipped as the header even when the file ends before its line break.
    EXPECT_EQ(Read("Id,Type,Name"), CSV_OK);
    EXPECT_TRUE(list.Records().empty());
    EXPECT_EQ(Read(kHotspotHeader), CSV_OK);
    EXPECT_TRUE(list.Records().empty());
}

TEST_F(HotspotListTest, LastRowWithoutLineBreakIsKept)
{
    std::string text = CsvFile({HotspotRow{}});
    // Cuts off the final CR and LF. The reader then reports no end for that row, so the list has
    // to take it in when the reading ends.
    text.resize(text.size() - 2);
    ASSERT_EQ(Read(text), CSV_OK);
    EXPECT_EQ(list.Records().size(), 1u);
}

TEST_F(HotspotListTest, RowsNeedTheSixRequiredFields)
{
    const std::string full = "1,Cafe,Name,Street,,,,,,Ssid,,,Op,Region";
    struct Case {
        std::string row;
        bool kept;
    } cases[] = {
        {full, true},                                         // stops after column 13
        {"1,Cafe,Name,Street,,,,,,Ssid,,", false},            // stops after column 11
        {"1,,Name,Street,,,,,,Ssid,,,Op,Region", false},      // no type
        {"1,Cafe,,Street,,,,,,Ssid,,,Op,Region", false},      // no name
        {"1,Cafe,Name,,,,,,,Ssid,,,Op,Region", false},        // no street
        {"1,Cafe,Name,Street,,,,,,  ,,,Op,Region", false},    // SSID only spaces
        {"1,Cafe,Name,Street,,,,,,Ssid,,,,Region", false},    // no operator
        {"1,Cafe,Name,Street,,,,,,Ssid,,,Op,\t", false},      // region only a tab
        {"1,Cafe,Name,Street,,,,,Ssid,,,,Op,Region", false},  // SSID in the dropped column 8
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(kHotspotHeader + c.row + "\n"), CSV_OK);
        EXPECT_EQ(list.Records().size(), c.kept ? 1u : 0u) << c.row;
    }
}

TEST_F(HotspotListTest, EqaEnabledOnlyForTrueInAnyCase)
{
    const std::pair<std::string, bool> cases[] = {
        {"TRUE", true}, {"true", true}, {"True", true},   {"  tRuE ", true},  {"1", false},
        {"yes", false}, {"", false},    {"TRUE!", false}, {"\"TRUE\"", true},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_EQ(Read(kHotspotHeader + "1,Cafe,Name,Street,,,,,,Ssid," + text + ",,Op,Region\n"), CSV_OK);
        ASSERT_EQ(list.Records().size(), 1u);
        EXPECT_EQ(list.Records()[0].EqaEnabled(), expected) << text;
    }
}

TEST_F(HotspotListTest, IdIsReadAsADecimalAndClamped)
{
    // Digits are taken up to the first other character, and no digits give 0. 2147483648 is one
    // above the largest 32-bit value and is clamped to it; the longest numbers do not fit 64 bits
    // either, so the clamping must hold there too.
    const std::pair<std::string, int32_t> cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_EQ(Read(kHotspotHeader + text + ",Cafe,Name,Street,,,,,,Ssid,,,Op,Region\n"), CSV_OK);
        // A row with an unreadable id is kept, with id 0.
        ASSERT_EQ(list.Records().size(), 1u);
        EXPECT_EQ(list.Records()[0].Id(), expected) << text;
    }
}

TEST_F(HotspotListTest, RecordsAreSortedByNameDescriptionAndStreetIgnoringCase)
{
    HotspotRow zeta;
    zeta.name = "Zeta";
    HotspotRow alpha;
    alpha.name = "alpha";
    HotspotRow betaB;
    betaB.name = "Beta";
    betaB.description = "b";
    HotspotRow betaA;
    betaA.name = "beta";
    betaA.description = "A";
    // Same name and description as the next row but a later street, and it comes first in the
    // file. Keeping the file's order would therefore fail the check.
    betaA.street = "9 Z Road";
    HotspotRow betaA2 = betaA;
    betaA2.street = "1 a Road";
    ASSERT_EQ(Read(CsvFile({zeta, betaB, betaA, alpha, betaA2})), CSV_OK);
    ASSERT_EQ(list.Records().size(), 5u);
    // The description decides among the three betas: "A" goes before "b", although "Beta" with its
    // capital would come first by code unit.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"alpha", u"beta", u"beta", u"Beta", u"Zeta"}));
    EXPECT_EQ(list.Records()[1].StreetAddress(), u"1 a Road");
    EXPECT_EQ(list.Records()[2].StreetAddress(), u"9 Z Road");
}

TEST_F(HotspotListTest, CompareRecordsPutsAPrefixFirst)
{
    CHotspotRecord shorter;
    shorter.SetText(HotspotField::LocationName, u"Park");
    CHotspotRecord longer;
    longer.SetText(HotspotField::LocationName, u"park lane");
    // The texts agree for the four letters of "Park" once case is ignored, so the length decides.
    // The swapped call must give the opposite sign, which sorting depends on.
    EXPECT_LT(CHotspotRecord::CompareRecords(shorter, longer), 0);
    EXPECT_GT(CHotspotRecord::CompareRecords(longer, shorter), 0);
    EXPECT_EQ(CHotspotRecord::CompareRecords(shorter, shorter), 0);
}

TEST_F(HotspotListTest, OverlongFieldStopsButKeepsEarlierRecordsSorted)
{
    HotspotRow b;
    b.name = "B";
    HotspotRow a;
    a.name = "A";
    HotspotRow tooLong;
    // One byte more than the longest field the reader accepts.
    tooLong.description = std::string(1025, 'd');
    HotspotRow after;
    after.name = "After";
    // The two complete rows before the long field stay and are sorted although the read reports a
    // failure. The row after it is not reached.
    ASSERT_EQ(Read(CsvFile({b, a, tooLong, after})), CSV_FIELD_TOO_LONG);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(HotspotListTest, CategoryValuesAreDistinctInCodeUnitOrder)
{
    HotspotRow one;
    one.type = "cafe";
    // Two of the four pieces are empty, between the commas and after the last one, and neither may
    // appear among the values.
    one.ssids = "Beta,,Alpha,";
    HotspotRow two;
    two.type = "Cafe";
    two.ssids = "Alpha";
    HotspotRow three;
    three.type = "Cafe";
    three.ssids = "alpha,Caf";
    ASSERT_EQ(Read(CsvFile({one, two, three})), CSV_OK);
    // A capital C is 0x43 and a small c 0x63, so "Cafe" leads. The two spellings remain separate
    // values, while the repeated "Cafe" is listed once.
    EXPECT_EQ(list.CategoryValues(CATEGORY_TYPES), (std::vector<std::u16string_view>{u"Cafe", u"cafe"}));
    EXPECT_EQ(list.CategoryValues(CATEGORY_SSID),
              (std::vector<std::u16string_view>{u"Alpha", u"Beta", u"Caf", u"alpha"}));
    // None of the three rows sets a name, so they share the default one and give a single value.
    EXPECT_EQ(list.CategoryValues(CATEGORY_LOCATIONS), (std::vector<std::u16string_view>{u"Corner Cafe"}));

    // Clear drops the index with the records.
    const uint64_t generation = list.Generation();
    list.Clear();
    EXPECT_NE(list.Generation(), generation);
    EXPECT_TRUE(list.CategoryValues(CATEGORY_TYPES).empty());
}

TEST(SplitSsids, CutsAsSplitAtCharDoes)
{
    for (const std::string text : {"", "a", "a,b", ",a", "a,", "a,,b", ",,", ",", " a , b "}) {
        std::vector<std::string_view> pieces;
        SplitSsids(text, pieces);
        // The texts are plain ASCII, so cutting the bytes and cutting the UTF-16 text must give
        // the same pieces in the same order, empty ones at the start, middle and end included.
        const auto expected = SplitAtChar(FromUtf8(text), u',');
        std::vector<std::u16string> got;
        for (const std::string_view piece : pieces)
            got.push_back(FromUtf8(std::string(piece)));
        EXPECT_EQ(got, expected) << text;
    }
}

class HotspotListLoadTest : public HotspotListTest {
protected:
    // The folder belongs to the base class and exists by the time this body runs. The file named
    // here need not exist; only its folder matters for finding data/.
    HotspotListLoadTest() { SetExePathForTesting(folder.Wide() + u"/nuvella-connect"); }
    // The path outlives the test as global state, so it is reset before the base class removes the
    // folder it points to.
    ~HotspotListLoadTest() override { SetExePathForTesting({}); }

    static std::string Named(const std::string& name)
    {
        HotspotRow row;
        row.name = name;
        return CsvFile({row});
    }
};

TEST_F(HotspotListLoadTest, PrefersTheUpdatedList)
{
    folder.Write("data/hotspots.csv", Named("Installed"));
    folder.Write("data/hotspots1.csv", Named("Updated"));
    list.Load();
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"Updated"});
}

TEST_F(HotspotListLoadTest, FallsBackToTheInstalledList)
{
    folder.Write("data/hotspots.csv", Named("Installed"));
    // The text for "missing" is not written. The overlong case begins with a complete row, so a
    // Load that kept what it had read before the failure would show "Partial".
    const std::pair<const char*, std::string> updated[] = {
        {"missing", ""},
        {"empty", ""},
        {"overlong field", Named("Partial") + std::string(1025, 'x') + "\n"},
    };
    for (const auto& [what, text] : updated) {
        // Removes what the previous case left. On the first pass there is nothing to remove, which
        // is no error.
        std::filesystem::remove(folder.Path() / "data/hotspots1.csv");
        if (std::string(what) != "missing")
            folder.Write("data/hotspots1.csv", text);
        // The same list is loaded three times and must hold one record each time, so Load replaces
        // the old records instead of adding to them.
        list.Load();
        EXPECT_EQ(Names(), std::vector<std::u16string>{u"Installed"}) << what;
    }
}

TEST_F(HotspotListLoadTest, NeitherFileGivesAnEmptyList)
{
    list.Load();
    EXPECT_TRUE(list.Records().empty());
}

TEST_F(HotspotListTest, OverlongPathDoesNotOpen)
{
    // The name alone has PATH_MAX characters, so the full path is too long for the system. It must
    // be reported like a file that cannot be opened.
    const std::u16string path = folder.Wide() + u"/" + std::u16string(PATH_MAX, u'a') + u".csv";
    EXPECT_EQ(list.ReadFile(path), CSV_CANNOT_OPEN);
}

}  // namespace

namespace {

TEST(ShippedHotspotList, ReadsWhole)
{
    CHotspotList list;
    // NVX_SOURCE_DIR is a string literal that the compiler joins to the rest, so the test does not
    // depend on the current folder.
    ASSERT_EQ(list.ReadFile(FromUtf8(NVX_SOURCE_DIR "/resources/install/data/hotspots.csv")), CSV_OK);
    // Incomplete rows vanish without an error, so the count is what would show a faulty row in the
    // shipped file.
    EXPECT_EQ(list.Records().size(), 300u);
    size_t eqa = 0, multiline = 0;
    for (const auto& record : list.Records()) {
        eqa += record.EqaEnabled();
        // Counts descriptions with a line break inside quotes; finding some shows that such breaks
        // did not split their rows.
        multiline += record.Description().find(u"\r\n") != std::u16string_view::npos;
    }
    EXPECT_GT(eqa, 0u);
    EXPECT_GT(multiline, 0u);
}

}  // namespace
