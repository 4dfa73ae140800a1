/*
 * Checks how a hotspot view filters, searches, sorts and reports changes. Rows are written to a
 * CSV file, read by the list and taken up by the view's Reload; the tests then select box entries,
 * set search texts or click columns, and compare the shown names, the box entries and the calls
 * counted by the sink. A list must be read before Reload, and Reload must run before the view is
 * asked about it. The later tests compare the search with a plain field-by-field rule over
 * generated and edge-case rows.
 */
#include "finder/hotspot_view.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "hotspot_rows.h"
#include "platform/codepage.h"
#include "support/temp_folder.h"

namespace {

// Counts the view's notifications and keeps each indicator state in order, so a test can tell one
// application of the filters from two.
struct SinkRecorder : IHotspotViewSink {
    void ShowFilterIndicator(bool active) override { indicators.push_back(active); }
    void RowsReplaced() override { ++replaced; }
    void RowsReordered() override { ++reordered; }
    void BoxesChanged() override { ++boxesChanged; }

    std::vector<bool> indicators;
    int replaced = 0;
    int reordered = 0;
    int boxesChanged = 0;
};

// The street is made from the name, so a search text found in the name is found in the street too,
// unless a test sets another street.
HotspotRow Row(std::string type, std::string name, std::string ssids = "Nuvella", std::string region = "North",
               std::string op = "Nuvella")
{
    HotspotRow row;
    row.type = std::move(type);
    row.name = std::move(name);
    // Reads row.name because the parameter has been moved from by now.
    row.street = row.name + " Street";
    row.ssids = std::move(ssids);
    row.region = std::move(region);
    row.op = std::move(op);
    return row;
}

// The list is declared before the view, which is constructed with a reference to it.
class HotspotViewTest : public testing::Test {
protected:
    HotspotViewTest() { view.SetSink(&sink); }

    void Open(const std::vector<HotspotRow>& rows)
    {
        // ReadFile adds to the records already there, so the list is emptied first.
        list.Clear();
        ASSERT_EQ(list.ReadFile(FromUtf8(folder.Write("list.csv", CsvFile(rows)).string())), CSV_OK);
        view.Reload();
    }

    // Selects the entry with this text, as the user does.
    void Choose(HotspotCategory category, std::u16string_view text)
    {
        // The comparison is exact, so "Cafe" and "CAFE" are different choices, and a missing entry
        // fails the test.
        CFilterBox& box = view.Box(category);
        for (size_t i = 0; i < box.Count(); ++i) {
            if (box.Entry(i) == text) {
                box.Select(static_cast<int>(i));
                // Selecting applies the filters and refills the boxes, so the loop must not go on
                // over the changed entries.
                return;
            }
        }
        FAIL() << "no entry " << ToUtf8(text);
    }

    std::vector<std::u16string> Entries(HotspotCategory category) const
    {
        std::vector<std::u16string> entries;
        const CFilterBox& box = view.Box(category);
        for (size_t i = 0; i < box.Count(); ++i)
            entries.emplace_back(box.Entry(i));
        return entries;
    }

    // Column 1 is the location name; the names come in the order of the view's rows.
    std::vector<std::u16string> Shown()
    {
        std::vector<std::u16string> names;
        for (size_t row = 0; row < view.RowCount(); ++row)
            names.emplace_back(view.CellText(row, 1));
        return names;
    }

    TempFolder folder;
    CHotspotList list;
    CHotspotView view{list};
    SinkRecorder sink;
};

using Texts = std::vector<std::u16string>;

TEST_F(HotspotViewTest, OpensWithEveryRecordInListOrderAndFullBoxes)
{
    // The file order is Zeta, alpha, Mid; the list order expected below is by name, ignoring case.
    Open({Row("Hotel", "Zeta"), Row("Cafe", "alpha", "Beta,Alpha"), Row("cafe", "Mid", "Nuvella,")});
    EXPECT_EQ(Shown(), (Texts{u"alpha", u"Mid", u"Zeta"}));
    // "Cafe" and "cafe" are both offered: entries that differ only in case are not merged.
    EXPECT_EQ(Entries(CATEGORY_TYPES), (Texts{u" <All Types> ", u"Cafe", u"cafe", u"Hotel"}));
    // The empty piece after the comma is not offered by the first filling.
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u" <All SSID> ", u"Alpha", u"Beta", u"Nuvella"}));
    // Entry 0 is the All entry, so no box filters after opening.
    for (int category = 0; category < kHotspotCategories; ++category)
        EXPECT_EQ(view.Box(static_cast<HotspotCategory>(category)).Selected(), 0);
    EXPECT_FALSE(view.FilterIndicator());
    EXPECT_EQ(view.SortColumn(), 1);
    EXPECT_FALSE(view.Descending());
    EXPECT_EQ(sink.replaced, 1);  // filling the boxes started no application
}

TEST_F(HotspotViewTest, BoxesSortIgnoringCaseWithTheAllEntryFirst)
{
    Open({Row("beta", "a"), Row("CAFE", "b"), Row("Alpha", "c"), Row("cafe", "d"), Row("!Bar", "e"),
          Row("\x01Odd", "f")});
    // The All entry stays first, even before a control character.
    EXPECT_EQ(Entries(CATEGORY_TYPES),
              (Texts{u" <All Types> ", u"\x01Odd", u"!Bar", u"Alpha", u"beta", u"CAFE", u"cafe"}));
}

TEST_F(HotspotViewTest, SelectingATypeNarrowsEveryOtherBox)
{
    Open({Row("Cafe", "Corner", "A1", "North", "OpA"), Row("Hotel", "Grand", "H1", "South", "OpB"),
          Row("Cafe", "Bean", "A2,A1", "East", "OpA")});
    Choose(CATEGORY_TYPES, u"Cafe");
    EXPECT_EQ(Shown(), (Texts{u"Bean", u"Corner"}));
    // The boxes are refilled from the records that pass, the filtered box included: "Hotel" is
    // gone until the All entry is chosen.
    EXPECT_EQ(Entries(CATEGORY_TYPES), (Texts{u" <All Types> ", u"Cafe"}));
    EXPECT_EQ(view.Box(CATEGORY_TYPES).SelectedText(), u"Cafe");
    EXPECT_EQ(Entries(CATEGORY_LOCATIONS), (Texts{u" <All Locations> ", u"Bean", u"Corner"}));
    EXPECT_EQ(Entries(CATEGORY_REGIONS), (Texts{u" <All Regions> ", u"East", u"North"}));
    EXPECT_EQ(Entries(CATEGORY_OPERATORS), (Texts{u" <All Operators> ", u"OpA"}));
    // Both cafes carry A1, yet it is offered once; "A2,A1" is split into its pieces.
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u" <All SSID> ", u"A1", u"A2"}));
    EXPECT_EQ(Entries(CATEGORY_ADDRESSES), (Texts{u" <All Addresses> ", u"Bean Street", u"Corner Street"}));
    EXPECT_TRUE(view.FilterIndicator());
    EXPECT_EQ(sink.indicators.back(), true);

    // A second filter, then the type's All entry: only the type filter goes.
    Choose(CATEGORY_REGIONS, u"East");
    // Bean is the only cafe in the East. Dropping the type filter below changes nothing in the
    // rows, because the region filter alone still excludes Corner and Grand.
    EXPECT_EQ(Shown(), Texts{u"Bean"});
    Choose(CATEGORY_TYPES, u" <All Types> ");
    EXPECT_EQ(Shown(), Texts{u"Bean"});
    EXPECT_EQ(view.Box(CATEGORY_REGIONS).SelectedText(), u"East");
    EXPECT_TRUE(view.FilterIndicator());
}

TEST_F(HotspotViewTest, SsidPieceBeginningWithASpaceStaysAfterTheAllEntry)
{
    // " 24h" would sort before " <All SSID> " and be selected by the filling.
    Open({Row("Cafe", "One", "Nuvella, 24h"), Row("Cafe", "Two", "Other")});
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u" <All SSID> ", u" 24h", u"Nuvella", u"Other"}));
    // The search text makes the view refill the boxes. Had " 24h" come first, it would now be the
    // selected entry and would hide "Two".
    view.SetSearchText(u"o");
    EXPECT_EQ(Shown(), (Texts{u"One", u"Two"}));
    // A search text alone does not switch the indicator on; only a box filter does.
    EXPECT_FALSE(view.FilterIndicator());
}

TEST_F(HotspotViewTest, SsidFilterMatchesAnyPiece)
{
    Open({Row("Cafe", "One", "Alpha,Beta"), Row("Cafe", "Two", "Gamma"), Row("Cafe", "Three", "Beta2")});
    Choose(CATEGORY_SSID, u"Beta");
    // A piece has to match as a whole: "Beta2" does not pass the filter "Beta".
    EXPECT_EQ(Shown(), Texts{u"One"});
    // Alpha stays on offer because the record that passes carries both pieces.
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u" <All SSID> ", u"Alpha", u"Beta"}));
    EXPECT_EQ(view.Box(CATEGORY_SSID).SelectedText(), u"Beta");
}

TEST_F(HotspotViewTest, EmptySsidPieceBecomesTheSelectedEntryAndFiltersNothing)
{
    Open({Row("Cafe", "One", "Alpha,"), Row("Hotel", "Two", "Gamma")});
    // Unlike the first filling, the refill after a search keeps the empty piece of "Alpha,". It
    // sorts before the All entry and lands at index 0, where its empty filter value lets every
    // record pass.
    view.SetSearchText(u"o");
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u"", u" <All SSID> ", u"Alpha", u"Gamma"}));
    EXPECT_EQ(view.Box(CATEGORY_SSID).Selected(), 0);
    EXPECT_EQ(view.Box(CATEGORY_SSID).FilterValue(), u"");
    EXPECT_FALSE(view.FilterIndicator());
    EXPECT_EQ(Shown(), (Texts{u"One", u"Two"}));
}

TEST_F(HotspotViewTest, FilterValuesAreExactWhileSearchFoldsCase)
{
    Open({Row("Cafe", "Lower"), Row("CAFE", "Upper"), Row("Bar", "cafeteria")});
    Choose(CATEGORY_TYPES, u"Cafe");
    // "Upper" has the type "CAFE", which the exact comparison leaves out.
    EXPECT_EQ(Shown(), Texts{u"Lower"});
    Choose(CATEGORY_TYPES, u" <All Types> ");
    view.SetSearchText(u"CaFe");
    // Only LocationName holds "cafe" here: the type is not searched.
    EXPECT_EQ(Shown(), Texts{u"cafeteria"});
}

TEST_F(HotspotViewTest, SearchLooksAtSixFields)
{
    // Each record holds "park" in one field and has its own letter as name, so the names shown
    // tell which fields were searched.
    HotspotRow inDescription = Row("Cafe", "A");
    inDescription.description = "Next to the PARK";
    HotspotRow inSsids = Row("Cafe", "B", "Nuvella,parkside");
    HotspotRow inType = Row("Park", "C");
    HotspotRow inStreet = Row("Cafe", "D");
    inStreet.street = "Parkway 1";
    HotspotRow inRegion = Row("Cafe", "E", "x", "Parkland");
    HotspotRow inOperator = Row("Cafe", "F", "x", "North", "ParkNet");
    HotspotRow inName = Row("Cafe", "G Park");
    HotspotRow inLine2 = Row("Cafe", "H");
    inLine2.line2 = "park";
    Open({inDescription, inSsids, inType, inStreet, inRegion, inOperator, inName, inLine2});
    view.SetSearchText(u"park");
    // C and H are left out: neither the type nor Line2 is searched.
    EXPECT_EQ(Shown(), (Texts{u"A", u"B", u"D", u"E", u"F", u"G Park"}));
}

TEST_F(HotspotViewTest, SearchTableOnOneRecord)
{
    // The byte E9 is read as U+00E9, which the texts below look for.
    HotspotRow row = Row("Cafe", "Caf\xe9 Central", "Net One,NET2");
    row.description = "Open 24h";
    Open({row});
    const CHotspotRecord& record = list.Records()[0];
    // The SSIDs are searched as one text with their comma, so "one,net2" matches across two
    // pieces. An empty text matches no record here, while the view takes it as no search at all.
    // The explicit length 8 keeps the zero after "central", which must not match the end of a
    // field.
    const std::pair<std::u16string, bool> cases[] = {
        {u"central", true},
        {u"CAF\u00e9", true},
        {u"CAF\u00c9", false},  // only A-Z fold
        {u"one,net2", true},
        {u" central", true},
        {u" caf", false},  // a leading space must be there
        {u"open 24H", true},
        {u"", false},
        {u"Central Street", true},
        {u"tral Street", true},
        {std::u16string(u"central\0", 8), false},
        {u"Net One,NET2x", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(record.MatchesSearch(text), expected) << ToUtf8(text);
}

TEST_F(HotspotViewTest, SearchNeverReachesAcrossFields)
{
    Open({Row("Cafe", "Alpha", "Beta")});
    // The block holds "Alpha", a separator, "Alpha Street", ...
    EXPECT_FALSE(list.Records()[0].MatchesSearch(u"alphaalpha"));
    // The length 11 is five letters, the zero and five letters; without it the text would end at
    // the zero.
    EXPECT_FALSE(list.Records()[0].MatchesSearch(std::u16string(u"Alpha\0Alpha", 11)));
    // Inside one field a match may cross a space: "pha str" lies in "Alpha Street".
    EXPECT_TRUE(list.Records()[0].MatchesSearch(u"pha str"));
}

TEST_F(HotspotViewTest, LongFieldsAreSearchedToTheirLastCharacter)
{
    // Long enough for the eight-at-a-time scan, the match in the last place.
    HotspotRow row = Row("Cafe", "N");
    row.description = std::string(100, 'x') + "Needle";
    Open({row});
    // Shortens the text from the end: cut 1 keeps all seven characters of "xneedle", cut 6 leaves
    // "xn". Each match has to begin at the last x, index 99 of the 106 characters.
    for (size_t cut = 1; cut <= 6; ++cut) {
        std::u16string text = u"xneedle";
        text.resize(text.size() - cut + 1);
        EXPECT_TRUE(list.Records()[0].MatchesSearch(text)) << ToUtf8(text);
    }
    EXPECT_TRUE(list.Records()[0].MatchesSearch(u"NEEDLE"));
    // One character more than the field has left, so the scan must not run on past its end.
    EXPECT_FALSE(list.Records()[0].MatchesSearch(u"needles"));
}

TEST_F(HotspotViewTest, HeaderClicksSortAndTurnTheDirection)
{
    Open({Row("Cafe", "alpha"), Row("Cafe", "Zeta"), Row("Cafe", "Beta")});
    // The view opens sorted on column 1 ascending, so the first click there already turns the
    // direction.
    view.SortByColumn(1);
    EXPECT_TRUE(view.Descending());
    // Descending by character code: a is 97, Z is 90 and B is 66.
    EXPECT_EQ(Shown(), (Texts{u"alpha", u"Zeta", u"Beta"}));
    view.SortByColumn(1);
    EXPECT_FALSE(view.Descending());
    // Upper-case letters before every lower-case one.
    EXPECT_EQ(Shown(), (Texts{u"Beta", u"Zeta", u"alpha"}));
    EXPECT_EQ(sink.reordered, 2);

    // 8 and -1 lie outside the accepted columns 0 to 7, so the sort column stays at 1.
    view.SortByColumn(8);
    view.SortByColumn(-1);
    EXPECT_EQ(view.SortColumn(), 1);
    view.SortByColumn(7);  // accepted, leaves the order alone
    EXPECT_EQ(view.SortColumn(), 7);
    EXPECT_EQ(view.RowCount(), 3u);
}

TEST_F(HotspotViewTest, EveryColumnSortsByItsField)
{
    HotspotRow a = Row("Hotel", "b-name", "ssid-c", "reg-a", "op-b");
    a.description = "desc-b";
    HotspotRow b = Row("Cafe", "c-name", "ssid-a", "reg-b", "op-c");
    b.description = "desc-c";
    HotspotRow c = Row("Inn", "a-name", "ssid-b", "reg-c", "op-a");
    c.description = "desc-a";
    Open({a, b, c});
    // Column 1 is absent because it is the sort column on opening, and a first click on it would
    // sort descending.
    const std::pair<int, Texts> cases[] = {
        {0, {u"c-name", u"b-name", u"a-name"}}, {2, {u"a-name", u"b-name", u"c-name"}},
        {3, {u"a-name", u"b-name", u"c-name"}}, {4, {u"b-name", u"c-name", u"a-name"}},
        {5, {u"a-name", u"b-name", u"c-name"}}, {6, {u"c-name", u"a-name", u"b-name"}},
    };
    for (const auto& [column, names] : cases) {
        // A click on another column starts ascending, even though the column before it was left
        // descending; the second click reverses the rows.
        view.SortByColumn(column);
        EXPECT_EQ(Shown(), names) << column;
        view.SortByColumn(column);
        EXPECT_EQ(Shown(), Texts(names.rbegin(), names.rend())) << column;
    }
}

TEST_F(HotspotViewTest, FilterApplicationSortsByTheRememberedColumn)
{
    Open({Row("Cafe", "alpha"), Row("Cafe", "Zeta")});
    EXPECT_EQ(Shown(), (Texts{u"alpha", u"Zeta"}));
    view.SetSearchText(u"a");
    // Opening shows the list order, which ignores case. Applying a filter or search sorts by
    // column 1 with character codes, so Z (90) comes before a (97).
    EXPECT_EQ(Shown(), (Texts{u"Zeta", u"alpha"}));
}

TEST_F(HotspotViewTest, ResetDoesNothingWithoutAFilter)
{
    Open({Row("Cafe", "One"), Row("Hotel", "Two")});
    view.SetSearchText(u"one");
    const int applications = sink.replaced;
    // The search text is not a box filter, so there is nothing to reset: no application is started
    // and the text stays in force.
    view.ResetFilters();
    EXPECT_EQ(sink.replaced, applications);
    EXPECT_EQ(Shown(), Texts{u"One"});
}

TEST_F(HotspotViewTest, ResetSelectsEveryAllEntryInOneApplication)
{
    Open({Row("Cafe", "One", "S1", "North"), Row("Hotel", "Two", "S2", "South")});
    Choose(CATEGORY_TYPES, u"Cafe");
    Choose(CATEGORY_SSID, u"S1");
    view.SetSearchText(u"o");
    ASSERT_TRUE(view.FilterIndicator());
    const int applications = sink.replaced;
    view.ResetFilters();
    // Two boxes go back to their All entries, yet the rows are replaced once, not once for each
    // box.
    EXPECT_EQ(sink.replaced, applications + 1);
    EXPECT_FALSE(view.FilterIndicator());
    EXPECT_EQ(Shown(), (Texts{u"One", u"Two"}));  // the search text still applies
    EXPECT_EQ(view.SearchText(), u"o");
}

TEST_F(HotspotViewTest, NestedChangeNotificationsStartNoSecondApplication)
{
    Open({Row("Cafe", "One"), Row("Hotel", "Two")});
    int nested = 0;
    // Calls back into the view from BoxesChanged, while an application is still running, and
    // counts each nested call that replaced the rows.
    struct NestingSink : SinkRecorder {
        CHotspotView* view = nullptr;
        int* nested = nullptr;
        void BoxesChanged() override
        {
            SinkRecorder::BoxesChanged();
            // A change raised while the boxes are being refilled.
            const int before = replaced;
            // Must return without effect: the outer application is still under way, and a second
            // one would raise the replaced count compared below.
            view->ApplyFilters();
            if (replaced != before)
                ++*nested;
        }
    } nesting;
    nesting.view = &view;
    nesting.nested = &nested;
    view.SetSink(&nesting);
    Choose(CATEGORY_TYPES, u"Hotel");
    // This sink was attached after Open, so its count covers the choice of "Hotel" alone.
    EXPECT_EQ(nesting.replaced, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(Shown(), Texts{u"Two"});
    // The mark of a running application is taken back at the end; otherwise later changes would be
    // ignored as nested.
    EXPECT_FALSE(view.Applying());
}

TEST_F(HotspotViewTest, NoRecordPassingLeavesOnlyAllEntriesAndUnselectsTheFilteredBox)
{
    Open({Row("Cafe", "One"), Row("Hotel", "Two")});
    Choose(CATEGORY_TYPES, u"Cafe");
    view.SetSearchText(u"nothing like this");
    EXPECT_EQ(view.RowCount(), 0u);
    for (int category = 0; category < kHotspotCategories; ++category)
        EXPECT_EQ(view.Box(static_cast<HotspotCategory>(category)).Count(), 1u);
    // "Cafe" is no longer among the refilled entries, so the lookup finds nothing and the box ends
    // with no selection. A box without a filter falls back to its All entry, as the next line
    // shows.
    EXPECT_EQ(view.Box(CATEGORY_TYPES).Selected(), -1);
    EXPECT_EQ(view.Box(CATEGORY_LOCATIONS).Selected(), 0);
    // The type box no longer filters once the search changes.
    view.SetSearchText(u"o");
    // "Two" is a hotel, so its return proves that the type filter is gone.
    EXPECT_EQ(Shown(), (Texts{u"One", u"Two"}));
    EXPECT_FALSE(view.FilterIndicator());
}

TEST_F(HotspotViewTest, FilteredBoxSelectsTheFirstEntryBeginningWithItsValue)
{
    // "Net" and "net" are equal to the box; the first from the second entry on wins.
    Open({Row("Cafe", "One", "Net,Net2"), Row("Cafe", "Two", "net,Other")});
    // The exact filter passes only record Two, so the refill offers "net" but not "Net".
    Choose(CATEGORY_SSID, u"net");
    EXPECT_EQ(Shown(), Texts{u"Two"});
    EXPECT_EQ(Entries(CATEGORY_SSID), (Texts{u" <All SSID> ", u"net", u"Other"}));
    EXPECT_EQ(view.Box(CATEGORY_SSID).SelectedText(), u"net");

    view.SetSearchText(u"");
    Choose(CATEGORY_SSID, u" <All SSID> ");
    // The refill from record One holds "Net" and "Net2". "Net" does not begin with "Net2", so the
    // lookup passes over it and selects the right entry.
    Choose(CATEGORY_SSID, u"Net2");
    EXPECT_EQ(Shown(), Texts{u"One"});
    EXPECT_EQ(view.Box(CATEGORY_SSID).SelectedText(), u"Net2");
}

TEST_F(HotspotViewTest, FindStartingWithWrapsToTheFirstEntry)
{
    Open({Row("Cafe", "One")});
    // The box holds the All entry at 0 and "Cafe" at 1. The lookup ignores case and starts at the
    // second entry, so it reaches the All entry only after wrapping round.
    const CFilterBox& box = view.Box(CATEGORY_TYPES);
    EXPECT_EQ(box.FindStartingWith(u"CA"), 1);
    EXPECT_EQ(box.FindStartingWith(u" <all"), 0);
    EXPECT_EQ(box.FindStartingWith(u"Bar"), -1);
}

TEST_F(HotspotViewTest, ReloadKeepsSortSearchAndIndicator)
{
    Open({Row("Cafe", "alpha"), Row("Hotel", "Zeta")});
    Choose(CATEGORY_TYPES, u"Cafe");
    view.SortByColumn(2);
    view.SetSearchText(u"a");
    view.Reload();
    // The rows are back in list order: sorting by street would put "Zeta Street" before "alpha
    // Street". The sort column is remembered for the next application.
    EXPECT_EQ(Shown(), (Texts{u"alpha", u"Zeta"}));
    EXPECT_EQ(view.Box(CATEGORY_TYPES).Selected(), 0);
    EXPECT_EQ(view.SortColumn(), 2);
    EXPECT_EQ(view.SearchText(), u"a");
    // The indicator keeps its state although the type box is back on its All entry.
    EXPECT_TRUE(view.FilterIndicator());
}

TEST_F(HotspotViewTest, CellTextsMarkEqaHotspots)
{
    HotspotRow eqa = Row("Cafe", "A", "S1,S2", "North", "Op");
    eqa.eqa = true;
    eqa.description = "Desc";
    Open({eqa, Row("Hotel", "B")});
    // The type column begins with "* " for an EQA hotspot and with two spaces for others, which
    // keeps the types aligned.
    EXPECT_EQ(view.CellText(0, 0), u"* Cafe");
    EXPECT_EQ(view.CellText(1, 0), u"  Hotel");
    const Texts expected = {u"* Cafe", u"A", u"A Street", u"Desc", u"North", u"Op", u"S1,S2"};
    for (int column = 0; column < kHotspotColumns; ++column)
        EXPECT_EQ(view.CellText(0, column), expected[column]);
    // Two rows are shown, so row 2 is one past the end: its cell text is empty and its record
    // null.
    EXPECT_EQ(view.CellText(2, 1), u"");
    EXPECT_EQ(view.RecordAtRow(2), nullptr);
}

TEST_F(HotspotViewTest, RowsFollowTheViewNotTheList)
{
    Open({Row("Cafe", "A"), Row("Hotel", "B"), Row("Cafe", "C")});
    Choose(CATEGORY_TYPES, u"Cafe");
    ASSERT_EQ(view.RowCount(), 2u);
    // Row 1 of the view is C, while the second record in the list is B.
    EXPECT_EQ(view.RecordAtRow(1)->LocationName(), u"C");
}

}  // namespace

namespace {

// The search rule written out plainly, field by field.
bool PlainSearch(const CHotspotRecord& record, const std::u16string& text)
{
    // The same answer as MatchesSearch gives for an empty text.
    if (text.empty())
        return false;
    // Folds one character at a time and only A to Z, so U+00C9 and U+00E9 stay different.
    const auto fold = [](std::u16string_view s) {
        std::u16string folded;
        for (const char16_t c : s)
            folded += FoldAscii(c);
        return folded;
    };
    // Each field is searched by itself, so no match can run from one field into the next.
    for (const auto& field : {record.LocationName(), record.StreetAddress(), record.Ssids(), record.Region(),
                              record.Operator(), record.Description()})
        if (fold(field).find(fold(text)) != std::u16string::npos)
            return true;
    return false;
}

// The view shows exactly the records that the plain rule finds.
void ExpectSearchAgreesWithThePlainRule(CHotspotView& view, const CHotspotList& list, const std::u16string& text)
{
    // The text must not be empty and no box may filter: the view would then show more or fewer
    // records than the plain rule finds.
    view.SetSearchText(text);
    // Records are compared by address, because generated records may share the same texts.
    std::vector<const CHotspotRecord*> shown, expected;
    for (size_t row = 0; row < view.RowCount(); ++row)
        shown.push_back(view.RecordAtRow(row));
    for (const auto& record : list.Records())
        if (PlainSearch(record, text))
            expected.push_back(&record);
    // The view's order follows its sort column, so both sides are sorted by address before they
    // are compared.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << ToUtf8(text);
}

TEST_F(HotspotViewTest, SearchAgreesWithThePlainRuleOnManyTexts)
{
    // Short texts over a small alphabet, so that characters and pairs repeat.
    const std::string alphabet = "abAB ,1\xe9-";
    std::vector<HotspotRow> rows;
    uint32_t seed = 7;
    // A linear congruential generator: the comma operator first advances the seed, then returns 15
    // of its bits, 0 to 32767. From seed 7 the first value is 19564, and 19564 % 9 = 7 picks the
    // byte E9. The fixed seed gives the same sequence on every run.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const auto word = [&](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[next() % alphabet.size()];
        return "x" + text + "y";  // never empty once trimmed
    };
    for (int i = 0; i < 60; ++i) {
        HotspotRow row = Row(word(3), word(4), word(5), word(2), word(3));
        row.street = word(6);
        row.description = word(8);
        row.line2 = word(4);  // not searched
        rows.push_back(row);
    }
    Open(rows);
    // "xy" finds nothing: each word has at least two characters between its x and its y, and
    // neither letter is in the alphabet.
    std::vector<std::u16string> texts = {u"a", u"B", u"1", u"\u00e9", u"\u00c9", u" ", u",", u"ab", u"Ab", u"xy"};
    for (int i = 0; i < 300; ++i)
        texts.push_back(FromAnsi(word(1 + next() % 4).substr(1, 1 + next() % 4)));
    for (const auto& text : texts)
        ExpectSearchAgreesWithThePlainRule(view, list, text);
}

TEST_F(HotspotViewTest, SearchOverTheWholeListAgreesWithThePlainRuleOnEdgeTexts)
{
    // Bytes whose characters lie outside Latin-1, a zero byte inside a field,
    // fields long enough for the sixteen-at-a-time scan, and neighbouring
    // records whose texts would join into a match.
    std::vector<HotspotRow> rows = {Row("Cafe", "Euro \x80 Bar", "Net\x81"), Row("Cafe", "Caf\xe9", "CAF\xc9")};
    // The length 5 keeps the zero byte and the letters after it.
    HotspotRow zero = Row("Cafe", std::string("Ze\0ro", 5));
    rows.push_back(zero);
    HotspotRow longText = Row("Cafe", "Long");
    longText.description = std::string(40, 'x') + "Needle";
    rows.push_back(longText);
    rows.push_back(Row("Cafe", "Alpha", "Beta"));
    rows.push_back(Row("Cafe", "Omega", "Zed"));
    Open(rows);
    // No results are written down here: each text only has to find what the plain rule finds,
    // whichever character a byte was read as.
    const std::u16string cases[] = {
        u"\u20ac",
        u"\u0080",
        u"net\u0081",
        u"caf\u00e9",
        u"CAF\u00c9",
        u"\u4e2d",
        u"xneedle",
        u"needle",
        u"NEEDLES",
        u"x",
        u"zedalpha",
        u"betaomega",
        u"a",
        u"e",
        u"street",
        u"euro \u20ac bar",
        std::u16string(u"ze\0ro", 5),
        std::u16string(u"\0", 1),
        u"ze",
        u"ro",
    };
    for (const auto& text : cases)
        ExpectSearchAgreesWithThePlainRule(view, list, text);
}

TEST_F(HotspotViewTest, OneLetterSearchAgreesWithThePlainRuleHoweverTheListWasRead)
{
    // The letters of each record are noted beside the parsing, by the parsing
    // itself once rows outgrow the room the read reserved (rows shorter than
    // a hundred bytes), or by the parsing alone for a second read without a
    // clear in between.
    struct Case {
        const char* what;
        size_t rows;
        // The length of Line2. Without it a row has 37 fixed bytes and seven words of one to four,
        // 65 at most; with 150 it has at least 194, so the cases fall on both sides of a hundred.
        size_t padding;
        bool readTwice;
    };
    const Case cases[] = {{"short rows", 3000, 0, false}, {"long rows", 500, 150, false}, {"read twice", 300, 0, true}};
    const std::string alphabet = "abAB19 \xe9";
    uint32_t seed = 3;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const auto word = [&] {
        // Every word begins with x, so the search for "x" must find every record.
        std::string text = "x";
        for (size_t n = next() % 4; n > 0; --n)
            text += alphabet[next() % alphabet.size()];
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HotspotRow> rows;
        for (size_t i = 0; i < c.rows; ++i) {
            HotspotRow row = Row(word(), word(), word(), word(), word());
            row.street = word();
            row.description = word();
            row.line2 = std::string(c.padding, 'z');  // not searched
            rows.push_back(row);
        }
        Open(rows);
        if (c.readTwice) {
            // The second read adds to the first, and Reload then brings the view up to the longer
            // list.
            ASSERT_EQ(list.ReadFile(FromUtf8(folder.Write("list.csv", CsvFile(rows)).string())), CSV_OK);
            view.Reload();
        }
        // "z" occurs only in the padding of Line2, so it must find no record even among the long
        // rows.
        for (const std::u16string text : {u"a", u"B", u"1", u"9", u"x", u"z", u"\u00e9"})
            ExpectSearchAgreesWithThePlainRule(view, list, text);
    }
}

TEST_F(HotspotViewTest, SearchFindsRecordsOfEveryReadOfTheList)
{
    // A list read twice without clearing: the search covers both reads.
    Open({Row("Cafe", "First Harbour"), Row("Cafe", "Other")});
    ASSERT_EQ(list.ReadFile(FromUtf8(folder.Write("more.csv", CsvFile({Row("Inn", "Second Harbour")})).string())),
              CSV_OK);
    view.Reload();
    view.SetSearchText(u"harbour");
    EXPECT_EQ(Shown(), (Texts{u"First Harbour", u"Second Harbour"}));
}

}  // namespace
