/*
 * Drives a real CWiFiFinderDlg and CHotspotDetailDlg through clicks, keys and resizes, and checks
 * what the controls, the table model and the view then hold. A test installs a hotspots.csv,
 * constructs the window, and turns the event loop until the worker's read has been taken over;
 * assertions on rows make sense after that point. Cases about loading or closing skip the
 * fixture's Open() because it waits. The update cases need the service simulator and also run a
 * helper on a fake clock, with a zero-interval timer looking at the window between events.
 * Fixtures declare the window last, so it goes before the things it uses.
 */
#include "ui/finder_window.h"

#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/string_table.h"
#include "base/text.h"
#include "hotspot_rows.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/service_simulator.h"
#include "support/temp_folder.h"
#include "support/text_fit.h"
#include "ui/hotspot_details_window.h"

namespace {

// The street is derived from the name, so "Beta" gives "Beta Street". It must be built from
// row.name, because the name parameter has been moved from by then.
HotspotRow Row(std::string type, std::string name, bool eqa = false)
{
    HotspotRow row;
    row.type = std::move(type);
    row.name = std::move(name);
    row.street = row.name + " Street";
    row.eqa = eqa;
    return row;
}

// Runs the action once the next modal window is up, then closes that window.
void WhenModalOpens(std::function<void(QWidget*)> action)
{
    // The zero timer fires on the next turn of an event loop, which is the one the modal window
    // runs. So this must be called before the step that opens the window, since that step does not
    // return until the window closes. The action is copied into the lambda because this function
    // has returned by then.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // The action gets null when no modal window is up, so it has to check before it uses the
        // pointer.
        action(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->accept();
    });
}

// The list is read on a worker thread; the window takes it when its event
// loop hears that the read ended.
void WaitForTheList(const CWiFiFinderDlg& finder)
{
    // qWaitFor handles events while it polls, which is what lets the window receive the end of the
    // read. After 60 seconds the assertion fails, but it leaves only this helper, and the calling
    // test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&finder] { return !finder.Loading(); }, 60000));
}

// Gives a test its own installation, a recorder for messages and at most one window. The window
// pointer is null until a test fills it, so no widget exists before TestApplication() has run in
// the constructor's body.
class FinderWindowTest : public testing::Test {
protected:
    FinderWindowTest() { TestApplication(); }

    // Opens the window over the given installed list.
    CWiFiFinderDlg& Open(const std::vector<HotspotRow>& rows)
    {
        // The file is written before the window is made, so that the window's read finds these
        // rows.
        installation.Write("data/hotspots.csv", CsvFile(rows));
        // The new window is constructed before the assignment destroys an earlier one, so a second
        // Open() has both alive for a moment. The update tests pass a helper here; with nullptr
        // there is none.
        window = std::make_unique<CWiFiFinderDlg>(nullptr);
        window->show();
        WaitForTheList(*window);
        return *window;
    }

    QString Cell(int row, int column) const
    {
        // Row numbers count the rows as shown, after filter and sort, so a test that changes
        // either must expect other rows at the same numbers.
        return window->TableModel()->data(window->TableModel()->index(row, column), Qt::DisplayRole).toString();
    }

    // Chooses an entry of a filter box as the user does.
    void Choose(HotspotCategory category, const QString& text)
    {
        QComboBox* box = window->FilterBox(category);
        const int index = box->findText(text, Qt::MatchExactly);
        // A missing entry gives -1 and ends this helper here, before the box could be set to no
        // entry at all.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit box->activated(index);
    }

    QRect Geometry(FinderControl id) const { return window->Control(id)->geometry(); }

    TestInstallation installation;
    MessageRecorder messages;
    std::unique_ptr<CWiFiFinderDlg> window;
};

// The first size pins the absolute layout; the two later sizes are compared with rectangles kept
// from the first. That separates what stretches from what only moves.
TEST_F(FinderWindowTest, WiderWindowWidensTheFilterBoxesBySixthsOfIt)
{
    CWiFiFinderDlg& finder = Open({Row("Cafe", "A")});
    finder.resize(800, 500);
    const int resetWidth = Geometry(IDC_FINDER_RESET).width();
    const FinderControl order[] = {IDC_FINDER_TYPES,   IDC_FINDER_LOCATIONS, IDC_FINDER_ADDRESSES,
                                   IDC_FINDER_REGIONS, IDC_FINDER_OPERATORS, IDC_FINDER_SSID};
    // Worked with a left edge of 9 and a Reset button 23 wide: 800 - 9 - 13 - 23 - 5 is 750, a
    // sixth is 125, and less 1 the box is 124 wide. Boxes then start 126 apart, leaving a gap of
    // 2.
    const int left = Geometry(IDC_FINDER_TYPES).x();
    // 22 pixels for a Types box at 9; one further right takes its own x.
    const int f = (800 - std::max(left, 9) - 13 - resetWidth - 5) / 6 - 1;
    EXPECT_LT(Geometry(IDC_FINDER_SSID).right(), Geometry(IDC_FINDER_RESET).x());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Geometry(order[i]).width(), f);
        EXPECT_EQ(Geometry(order[i]).x(), left + i * (f + 2));
    }
    // QRect::right() and bottom() name the last pixel inside the rectangle, hence the + 1 to get
    // the edge. In a window of 800 by 500 the Search box ends at 793 and the OK button at 793 and
    // 492.
    EXPECT_EQ(Geometry(IDC_FINDER_SEARCH).right() + 1, 800 - 7);
    EXPECT_EQ(Geometry(IDC_FINDER_OK).right() + 1, 800 - 7);
    EXPECT_EQ(Geometry(IDC_FINDER_OK).bottom() + 1, 500 - 8);
    EXPECT_EQ(Geometry(IDC_FINDER_UPDATE).right() + 1 + 5, Geometry(IDC_FINDER_OK).x());
    EXPECT_EQ(Geometry(IDC_FINDER_LIST).bottom() + 1 + 3, Geometry(IDC_FINDER_OK).y());
    EXPECT_EQ(Geometry(IDC_FINDER_LIST).width(), 800 - 14);

    std::map<int, QRect> before;
    // Every control compared below has to be in this list. The map is read with operator[], which
    // would hand back an empty rectangle for an id left out, and the comparison would then be with
    // that.
    for (const int id : {1005, 1013, 1014, 1016, 1017, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026})
        before[id] = Geometry(FinderControl(id));

    // 60 more pixels were chosen to divide by six: each box gains exactly 10, whatever remainder
    // the division dropped at 800.
    finder.resize(860, 500);
    for (const FinderControl id : order) {
        EXPECT_EQ(Geometry(id).width(), before[id].width() + 10) << id;
        EXPECT_EQ(Geometry(id).y(), before[id].y()) << id;
    }
    // These controls keep their size and shift by the whole 60, while the list and the group frame
    // below keep their place and take the 60 as width.
    for (const FinderControl id : {IDC_FINDER_SEARCH, IDC_FINDER_SEARCH_LABEL, IDC_FINDER_RESET})
        EXPECT_EQ(Geometry(id), before[id].translated(60, 0)) << id;
    for (const FinderControl id : {IDC_FINDER_LIST, IDC_FINDER_FILTERS_GROUP})
        EXPECT_EQ(Geometry(id), before[id].adjusted(0, 0, 60, 0)) << id;

    // Lower: the buttons come up, the list shortens, the filter row stays.
    finder.resize(860, 440);
    // The stored rectangles are from 800 by 500, so the step to 860 by 440 shows as 60 to the
    // right and 60 up.
    for (const FinderControl id : {IDC_FINDER_OK, IDC_FINDER_UPDATE})
        EXPECT_EQ(Geometry(id), before[id].translated(60, -60)) << id;
    EXPECT_EQ(Geometry(IDC_FINDER_LIST).height(), before[IDC_FINDER_LIST].height() - 60);
    EXPECT_EQ(Geometry(IDC_FINDER_TYPES).y(), before[IDC_FINDER_TYPES].y());
}

TEST_F(FinderWindowTest, ListShowsColumnsAndMarksEqaHotspots)
{
    CWiFiFinderDlg& finder = Open({Row("Cafe", "Alpha", true), Row("Hotel", "Beta")});
    const QStringList captions = {"Location Type", "Location Name", "Street Address", "Description", "Region",
                                  "Operator",      "SSID"};
    ASSERT_EQ(finder.TableModel()->columnCount(), 7);
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(finder.TableModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  captions[column]);
    // Rows come sorted by Location Name, so Alpha is row 0. The mark takes two characters, and a
    // row without EQA gets two spaces in their place, which keeps the type names aligned.
    EXPECT_EQ(Cell(0, 0), "* Cafe");
    EXPECT_EQ(Cell(1, 0), "  Hotel");
    EXPECT_EQ(Cell(1, 2), "Beta Street");
    EXPECT_EQ(finder.windowTitle(), "Wi-Fi Finder");
    EXPECT_FALSE(finder.windowIcon().isNull());
}

TEST_F(FinderWindowTest, FilterBoxesFollowTheViewAndTheResetButtonShowsIt)
{
    CWiFiFinderDlg& finder = Open({Row("cafe", "A"), Row("Hotel", "B"), Row("Cafe", "C")});
    QComboBox* types = finder.FilterBox(CATEGORY_TYPES);
    // Four entries are the All entry plus Cafe, cafe and Hotel. Spellings that differ in case stay
    // separate entries, with the upper case one first.
    ASSERT_EQ(types->count(), 4);
    EXPECT_EQ(types->itemText(0), " <All Types> ");
    EXPECT_EQ(types->itemText(1), "Cafe");
    EXPECT_EQ(types->itemText(2), "cafe");
    EXPECT_EQ(types->currentIndex(), 0);
    auto* reset = static_cast<QPushButton*>(finder.Control(IDC_FINDER_RESET));
    EXPECT_EQ(reset->toolTip(), "Reset filters");
    // The cache key identifies an icon's content, so a changed key shows that the button was given
    // another icon without comparing pixels.
    const qint64 inactive = reset->icon().cacheKey();

    Choose(CATEGORY_TYPES, "Hotel");
    EXPECT_EQ(finder.TableModel()->rowCount(), 1);
    // The choice narrows the boxes as well as the table: Types is left with the All entry and
    // Hotel, Locations with the All entry and B. The pointer taken earlier stays good because the
    // box is refilled, not replaced.
    EXPECT_EQ(types->count(), 2);
    EXPECT_EQ(types->currentText(), "Hotel");
    EXPECT_EQ(finder.FilterBox(CATEGORY_LOCATIONS)->count(), 2);
    EXPECT_NE(reset->icon().cacheKey(), inactive);

    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(finder.TableModel()->rowCount(), 3);
    EXPECT_EQ(types->currentIndex(), 0);
    // The view is asked too, so that the reset is known to have cleared the filters themselves and
    // not just the boxes.
    EXPECT_FALSE(finder.View().FilterIndicator());
}

TEST_F(FinderWindowTest, TypingInTheSearchBoxFiltersAndHeaderClicksSort)
{
    CWiFiFinderDlg& finder = Open({Row("Cafe", "alpha"), Row("Cafe", "Zeta"), Row("Cafe", "Park")});
    auto* search = static_cast<QLineEdit*>(finder.Control(IDC_FINDER_SEARCH));
    QTest::keyClicks(search, "A");
    // Each of the three names holds an a in one case or the other, so "A" keeps them all. The next
    // key makes it "Ar", which only Park contains.
    EXPECT_EQ(finder.TableModel()->rowCount(), 3);
    EXPECT_EQ(Cell(0, 1), "Park");  // by Location Name, upper case first
    EXPECT_EQ(Cell(2, 1), "alpha");
    QTest::keyClicks(search, "r");
    EXPECT_EQ(finder.TableModel()->rowCount(), 1);
    search->clear();

    QHeaderView* header = finder.Table()->horizontalHeader();
    // The position is taken in the header's viewport, where the click is sent. Five pixels in from
    // the section's left edge and halfway down falls inside Location Name.
    const QPoint nameHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
    // The list is already sorted by this column, so one click turns the order round: Park, Zeta,
    // alpha becomes alpha, Zeta, Park.
    EXPECT_TRUE(finder.View().Descending());
    EXPECT_EQ(Cell(0, 1), "alpha");
    EXPECT_EQ(Cell(2, 1), "Park");
}

TEST_F(FinderWindowTest, EnterInTheSearchBoxKeepsTheWindowOpen)
{
    CWiFiFinderDlg& finder = Open({Row("Cafe", "Alpha"), Row("Cafe", "Bravo")});
    QWidget* search = finder.Control(IDC_FINDER_SEARCH);
    search->setFocus();
    QTest::keyClicks(search, "alpha");
    // Return and the Enter of the number pad are different keys in Qt, so both are tried.
    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClick(search, Qt::Key_Enter);
    EXPECT_TRUE(finder.isVisible());
    EXPECT_EQ(finder.TableModel()->rowCount(), 1);
}

TEST_F(FinderWindowTest, EnterOnARowOpensItsDetailsAndTabLeavesTheTable)
{
    CWiFiFinderDlg& finder = Open({Row("Cafe", "Alpha"), Row("Hotel", "Bravo")});
    finder.activateWindow();
    // QApplication::focusWidget() reports a widget only while its window is active, and the focus
    // checks further down rest on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finder));
    QTableView* table = finder.Table();
    table->setFocus();
    // Sorted by name, row 1 is Bravo. Row 0 would not tell the current row from a default to the
    // first one.
    table->setCurrentIndex(finder.TableModel()->index(1, 0));

    std::u16string shown;
    // Armed before the key press, which does not return until the details window has been closed.
    // If some other window comes up, shown stays empty and the comparison fails.
    WhenModalOpens([&](QWidget* modal) {
        if (auto* details = qobject_cast<CHotspotDetailDlg*>(modal))
            shown = details->Text(IDC_DETAIL_LOCATION);
    });
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(shown, u"Bravo");
    EXPECT_TRUE(finder.isVisible());

    // Tab goes from the table to the buttons below it, not to the next cell.
    // Offscreen, the window that a closed modal one leaves is made active by hand.
    QApplication::setActiveWindow(&finder);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), finder.Control(IDC_FINDER_UPDATE));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), finder.Control(IDC_FINDER_OK));

    // Ctrl+F returns to the search box from anywhere in the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), finder.Control(IDC_FINDER_SEARCH));
}

// Without the filter Grand is row 2, after Alpha and Bravo; with it Grand is row 0. A window that
// looked up the clicked row among the unfiltered hotspots would open Alpha.
TEST_F(FinderWindowTest, DoubleClickAfterAFilterOpensTheRowShown)
{
    HotspotRow hotel = Row("Hotel", "Grand");
    hotel.ssids = "Nuvella,Guest";
    hotel.line3 = "Old Town";
    CWiFiFinderDlg& finder = Open({Row("Cafe", "Alpha", true), Row("Cafe", "Bravo"), hotel});
    Choose(CATEGORY_TYPES, "Hotel");
    ASSERT_EQ(finder.TableModel()->rowCount(), 1);

    std::u16string location, ssids, address;
    WhenModalOpens([&](QWidget* modal) {
        auto* details = qobject_cast<CHotspotDetailDlg*>(modal);
        // A failed assertion leaves only this lambda. WhenModalOpens still closes the dialog
        // afterwards, so the test cannot hang on it.
        ASSERT_NE(details, nullptr);
        location = details->Text(IDC_DETAIL_LOCATION);
        ssids = details->Text(IDC_DETAIL_SSID);
        address = details->Text(IDC_DETAIL_ADDRESS);
    });
    QTableView* table = finder.Table();
    // visualRect answers in viewport coordinates, so the clicks go to the viewport and not to the
    // table itself.
    const QRect cell = table->visualRect(finder.TableModel()->index(0, 1));
    // A double-click is a press and release, then a second press that doubles.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(location, u"Grand");
    EXPECT_EQ(ssids, u"Nuvella,Guest");
    // The second address line was left empty and takes up no line of its own; the street and the
    // third line are joined by one CRLF.
    EXPECT_EQ(address, u"Grand Street\r\nOld Town");

    // Outside the rows nothing opens.
    finder.OnDoubleClickRow(-1);
    // The filter leaves one row, so 1 is the first number past the end, and -1 is the row of an
    // invalid model index. Nothing is armed here to close a window that did open.
    finder.OnDoubleClickRow(1);
}

// Enough rows that reading them takes many turns of the event loop.
std::string LargeList()
{
    // The count is also the row count the tests below expect.
    constexpr size_t kRows = 100000;
    std::vector<HotspotRow> rows(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        // Names are all different, which gives the Locations box 100000 entries besides its All
        // entry. Streets repeat after 977 rows: row 977 has "0 Harbour Road" like row 0. The type
        // is left alone, so all rows share one. The text is the same at each call, which lets a
        // test compare an installed file with a second call.
        rows[i].id = std::to_string(i);
        rows[i].name = "Hotspot " + std::to_string(i);
        rows[i].street = std::to_string(i % 977) + " Harbour Road";
    }
    return CsvFile(rows);
}

// Finds the note by its exact text and gives null when no label bears it. The loading test keeps
// the pointer, so it can later ask whether the same label was hidden.
QLabel* LoadingNote(const CWiFiFinderDlg& finder)
{
    for (QLabel* label : finder.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Loading the hotspot list..."))
            return label;
    return nullptr;
}

TEST_F(FinderWindowTest, OpensAtOnceAndTakesTheListWhenItsReadEnds)
{
    // Open() is not used here because it returns only after the loading has ended, and the state
    // before that is what counts.
    installation.Write("data/hotspots.csv", LargeList());
    window = std::make_unique<CWiFiFinderDlg>(nullptr);
    window->show();

    // Up at once and showing that it works; nothing acts on the list yet,
    // but the window can be closed.
    ASSERT_TRUE(window->Loading());
    // The read's result reaches the window through this thread's event loop. The test has not
    // turned that loop since it made the window, so the list is still empty here however fast the
    // worker is.
    EXPECT_EQ(window->TableModel()->rowCount(), 0);
    const FinderControl listControls[] = {
        IDC_FINDER_SEARCH,    IDC_FINDER_TYPES, IDC_FINDER_LOCATIONS, IDC_FINDER_ADDRESSES, IDC_FINDER_REGIONS,
        IDC_FINDER_OPERATORS, IDC_FINDER_SSID,  IDC_FINDER_RESET,     IDC_FINDER_LIST,      IDC_FINDER_UPDATE};
    for (const FinderControl id : listControls)
        EXPECT_FALSE(window->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(window->Control(IDC_FINDER_OK)->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
    QLabel* note = LoadingNote(*window);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(window->Control(IDC_FINDER_LIST)->geometry().contains(note->geometry().center()));
    SaveWindowPicture(*window, QStringLiteral("finder-loading"));

    // The window's thread keeps turning its event loop while the list is read.
    int turnsWhileLoading = 0;
    QTimer ticker;
    // A zero-interval timer fires about once per turn of the event loop, and only turns made
    // during loading are counted. If the read held up the window's thread, the count would stay
    // near zero.
    QObject::connect(&ticker, &QTimer::timeout, [&] { turnsWhileLoading += window->Loading() ? 1 : 0; });
    ticker.start(0);
    WaitForTheList(*window);
    ticker.stop();
    EXPECT_GE(turnsWhileLoading, 3);

    EXPECT_EQ(window->TableModel()->rowCount(), 100000);
    for (const FinderControl id : listControls)
        EXPECT_TRUE(window->Control(id)->isEnabled()) << id;
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    // All rows share one type, so the box holds that type and the All entry.
    EXPECT_EQ(window->FilterBox(CATEGORY_TYPES)->count(), 2);
    EXPECT_EQ(window->View().SortColumn(), 1);
}

TEST_F(FinderWindowTest, ClosingWhileTheListIsReadDoesNotWaitForTheRead)
{
    installation.Write("data/hotspots.csv", LargeList());
    window = std::make_unique<CWiFiFinderDlg>(nullptr);
    window->show();
    ASSERT_TRUE(window->Loading());
    QTest::mouseClick(static_cast<QPushButton*>(window->Control(IDC_FINDER_OK)), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Destroys the window while the worker still reads, so the worker must not depend on the
    // window being there.
    window.reset();
    // The read goes on without the window and ends on its own.
    EXPECT_GT(QThreadPool::globalInstance()->activeThreadCount(), 0);
    // Waiting here keeps the worker from running on into the next test, and the installation it
    // reads from stays in place until it ends. The events handled afterwards include a late end of
    // the read, which now has no window to go to.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

// The cells of every row, as the table shows them.
std::vector<QString> AllCells(const CWiFiFinderDlg& finder)
{
    // Cells go in row by row, so two equal vectors mean the same rows in the same order with the
    // same marks. Three rows of seven columns give 21 strings.
    std::vector<QString> cells;
    const auto* model = finder.TableModel();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            cells.push_back(model->data(model->index(row, column), Qt::DisplayRole).toString());
    return cells;
}

TEST_F(FinderWindowTest, OpensFromTheListsCacheTheNextTimeWithTheSameRows)
{
    // Two names differ only in case. The search for "anchor" below should find both, and the rows
    // from the cache must keep each spelling and the order.
    Open({Row("Cafe", "Harbour Cafe"), Row("Pub", "Anchor Inn", true), Row("cafe", "anchor inn")});
    EXPECT_FALSE(window->List().FromCache());
    const std::vector<QString> read = AllCells(*window);
    window->View().SetSearchText(u"anchor");
    const std::vector<QString> searched = AllCells(*window);

    // The window is made directly because Open() would write hotspots.csv again, and this round is
    // meant to meet the file unchanged.
    window = std::make_unique<CWiFiFinderDlg>(nullptr);
    window->show();
    WaitForTheList(*window);
    EXPECT_TRUE(window->List().FromCache());
    EXPECT_EQ(AllCells(*window), read);
    window->View().SetSearchText(u"anchor");
    EXPECT_EQ(AllCells(*window), searched);
}

TEST_F(FinderWindowTest, CacheFolderThatCannotBeMadeStillOpensTheList)
{
    TempFolder home;
    // A plain file stands where the cache folder should go, so no folder can be created beneath
    // it.
    home.Write("not-a-folder", "");
    // The value is copied into a string, since the pointer from getenv may not outlast the setenv
    // that follows. An unset variable and an empty one both come out as "".
    const std::string saved = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    ::setenv("XDG_CACHE_HOME", (home.Path() / "not-a-folder").c_str(), 1);
    // The second round matters most: had the first managed to leave a cache somewhere, the second
    // would report that it opened from it.
    for (int open = 0; open < 2; ++open) {
        Open({Row("Cafe", "Harbour Cafe"), Row("Pub", "Anchor Inn")});
        EXPECT_EQ(window->TableModel()->rowCount(), 2);
        EXPECT_FALSE(window->List().FromCache());
    }
    // The environment belongs to the whole process, so it has to be put back for the tests that
    // run after this one. A variable that was empty before ends up unset.
    if (saved.empty())
        ::unsetenv("XDG_CACHE_HOME");
    else
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

TEST_F(FinderWindowTest, UnreadableListGivesOnlyAllEntries)
{
    // Written directly, so that the file has no content whatever. Each filter box is then left
    // with just its All entry.
    installation.Write("data/hotspots.csv", "");
    window = std::make_unique<CWiFiFinderDlg>(nullptr);
    WaitForTheList(*window);
    EXPECT_EQ(window->TableModel()->rowCount(), 0);
    for (int category = 0; category < kHotspotCategories; ++category)
        EXPECT_EQ(window->FilterBox(static_cast<HotspotCategory>(category))->count(), 1);
}

// One row of the table below: the inputs as UTF-8, the expected texts as UTF-16, which is what the
// dialog's Text() is compared in.
struct DetailsCase {
    // Becomes the end of the test's name, so it has to be unique within the table and made of
    // letters and digits.
    const char* name;
    std::string line2, line3;
    bool eqa;
    std::u16string address, notes;
};

// Needs neither an installation nor a finder window, because the record is filled in memory and
// handed straight to the dialog.
class HotspotDetailsTest : public testing::TestWithParam<DetailsCase> {
protected:
    HotspotDetailsTest() { TestApplication(); }
};

TEST_P(HotspotDetailsTest, ShowsAddressLinesAndNotes)
{
    const DetailsCase& c = GetParam();
    CHotspotRecord record;
    record.SetText(HotspotField::StreetAddress, u"1 Main Street");
    record.SetText(HotspotField::AddressLine2, FromUtf8(c.line2));
    record.SetText(HotspotField::AddressLine3, FromUtf8(c.line3));
    record.SetText(HotspotField::Ssids, u"A,B,C");
    record.SetText(HotspotField::LastUpdated, u"2024-01-31");
    record.SetEqaEnabled(c.eqa);
    CHotspotDetailDlg details(record);
    // Empty lines are left out and the rest joined by CRLF. With "Floor 2" and "Old Town" the box
    // shows three lines, with only "Old Town" two, and with neither just the street.
    EXPECT_EQ(details.Text(IDC_DETAIL_ADDRESS), c.address);
    EXPECT_EQ(details.Text(IDC_DETAIL_NOTES), c.notes);
    EXPECT_EQ(details.Text(IDC_DETAIL_SSID), u"A,B,C");
    EXPECT_EQ(details.Text(IDC_DETAIL_LAST_UPDATED), u"2024-01-31");
    // Text() and the edit box are compared separately, so that the value reported is also the one
    // the user sees.
    EXPECT_EQ(static_cast<QLineEdit*>(details.Box(IDC_DETAIL_SSID))->text(), "A,B,C");
    EXPECT_EQ(details.windowTitle(), "Hotspot Details");
}

// The middle case has a third line without a second, which catches a join that leaves a blank line
// between. It is also the one case with EQA, so the notes are seen both filled and empty.
INSTANTIATE_TEST_SUITE_P(Table, HotspotDetailsTest,
                         testing::Values(DetailsCase{"NoExtraLines", "", "", false, u"1 Main Street", u""},
                                         DetailsCase{"OnlyTheThirdLine", "", "Old Town", true,
                                                     u"1 Main Street\r\nOld Town", u"EQA Enabled"},
                                         DetailsCase{"BothLines", "Floor 2", "Old Town", false,
                                                     u"1 Main Street\r\nFloor 2\r\nOld Town", u""}),
                         [](const testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

#ifdef NVX_SERVICE_SIMULATOR
// Runs one update against the simulated service and watches it from the window's own thread. The
// service has to be started first, since the installation's options and settings are made from its
// URL and CA file.
TEST(FinderWindowUpdate, WorksBesideTheEventLoopWithoutInputThenReloadsAndTells)
{
    TestApplication();
    ServiceSimulator service;
    ASSERT_TRUE(service.Start(NVX_SERVICE_SIMULATOR));
    TestConfigOptions options;
    options.finderUrl = service.HttpsUrl("/hotspots/list.csv");
    TestInstallation installation(options);
    installation.Write("settings.ini", "caBundle=" + service.CaFile() + "\n");
    FakeClock clock;
    clock.realSleep = std::chrono::milliseconds(20);
    // The helper's download waits on this clock, on the update's worker.
    LocalPrivileged helper(clock);
    MessageRecorder messages;

    CWiFiFinderDlg finder(helper.Shared());
    finder.show();
    WaitForTheList(finder);
    ASSERT_EQ(finder.TableModel()->rowCount(), 2);
    // Counted on the helper's worker and read here, hence atomic. The turn counters are plain
    // integers because the timer's lambda runs on this thread.
    std::atomic<int> looks = 0;
    clock.onSleep = [&](int) { ++looks; };
    int turns = 0;
    int looksAtTheFirstTurn = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Turns before the helper's first wait are skipped, so the checks below see an update that
        // is truly under way.
        if (!finder.Updating() || looks == 0)
            return;
        // While the helper works the window turns and takes nothing: no
        // second update.
        if (turns++ == 0)
            looksAtTheFirstTurn = looks;
        EXPECT_FALSE(finder.isEnabled());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Called in the middle of the running update, and again at each later turn. The single
        // message counted at the end shows that these calls started nothing.
        finder.OnUpdate();
        EXPECT_TRUE(finder.isVisible());
    });
    ticker.start(0);
    QTest::mouseClick(static_cast<QPushButton*>(finder.Control(IDC_FINDER_UPDATE)), Qt::LeftButton);
    // The click returns while the helper works: nothing waits in it.
    EXPECT_TRUE(finder.Updating());
    ASSERT_TRUE(QTest::qWaitFor([&finder] { return !finder.Updating(); }, 60000));
    ticker.stop();
    EXPECT_GE(turns, 1);
    // The helper went on looking after the window had turned.
    EXPECT_GT(looks, looksAtTheFirstTurn);
    EXPECT_FALSE(finder.Updating());
    EXPECT_TRUE(finder.isEnabled());
    // An override cursor applies to the whole application, so one left behind would show over
    // other windows too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, u"Wi-Fi Finder");
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_HOTSPOTS_UPDATED));
    EXPECT_EQ(messages.messages[0].owner, static_cast<QWidget*>(&finder));
    // Two rows were installed and the served list has three, so the count shows that the new list
    // was read in and not just downloaded.
    EXPECT_EQ(finder.TableModel()->rowCount(), 3);
    EXPECT_EQ(helper.content.GetConfig()->wifiFinderStore.stamp, 20240101000000);
}

// The service serves a large list; the window opens over the installed one.
class FinderWindowLargeUpdate : public testing::Test {
protected:
    // The set-up is done here and not in a constructor because fatal assertions need a function
    // returning void. The order counts: the list is written before the service is started with its
    // path, and the service runs before its URL and CA file go into the installation.
    void SetUp() override
    {
        TestApplication();
        served.Write("list.csv", LargeList());
        ASSERT_TRUE(service.Start(NVX_SERVICE_SIMULATOR, {"--hotspots", (served.Path() / "list.csv").string()}));
        TestConfigOptions options;
        options.finderUrl = service.HttpsUrl("/hotspots/list.csv");
        installation = std::make_unique<TestInstallation>(options);
        installation->Write("settings.ini", "caBundle=" + service.CaFile() + "\n");
        clock.realSleep = std::chrono::milliseconds(20);
        helper = std::make_unique<LocalPrivileged>(clock);
        finder = std::make_unique<CWiFiFinderDlg>(helper->Shared());
        finder->show();
        WaitForTheList(*finder);
        ASSERT_EQ(finder->TableModel()->rowCount(), 2);
    }

    // Clicks Update; whileUpdating runs at every turn of the window's event
    // loop while the helper works and the new list is read. Returns how many
    // turns that made.
    int UpdateCountingTurns(const std::function<void()>& whileUpdating)
    {
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // Turns before the click takes effect, or after the update has ended, are not counted
            // and not checked.
            if (!finder->Updating())
                return;
            ++turns;
            whileUpdating();
        });
        ticker.start(0);
        QTest::mouseClick(static_cast<QPushButton*>(finder->Control(IDC_FINDER_UPDATE)), Qt::LeftButton);
        // The click returns while the update runs: nothing waits in it.
        returnedUpdating = finder->Updating();
        // EXPECT is used because ASSERT does not compile in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !finder->Updating(); }, 60000));
        return turns;
    }

    // Members are destroyed from the last to the first: the window goes before the helper, the
    // helper before its clock, and the served folder last.
    TempFolder served;
    ServiceSimulator service;
    std::unique_ptr<TestInstallation> installation;
    FakeClock clock;
    std::unique_ptr<LocalPrivileged> helper;
    MessageRecorder messages;
    std::unique_ptr<CWiFiFinderDlg> finder;
    // Set by UpdateCountingTurns, whose return value is already taken by the number of turns.
    bool returnedUpdating = false;
};

TEST_F(FinderWindowLargeUpdate, WindowKeepsTurningWhileTheUpdateRunsThenShowsIt)
{
    const int turns = UpdateCountingTurns([this] {
        // Busy and still showing the old list, but painting.
        EXPECT_TRUE(finder->Updating());
        EXPECT_FALSE(finder->isEnabled());
        EXPECT_EQ(finder->TableModel()->rowCount(), 2);
        // Checked at every turn of the update, so the message is known to come after the new list
        // was taken and not while it was still being read.
        EXPECT_TRUE(messages.messages.empty());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    });
    EXPECT_TRUE(returnedUpdating);
    EXPECT_GE(turns, 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(finder->Updating());
    EXPECT_TRUE(finder->isEnabled());
    EXPECT_EQ(finder->TableModel()->rowCount(), 100000);
    // Each of the 100000 names is different, and the All entry comes on top.
    EXPECT_EQ(finder->FilterBox(CATEGORY_LOCATIONS)->count(), 100000 + 1);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, LoadResourceString(IDS_HOTSPOTS_UPDATED));
    EXPECT_EQ(helper->content.GetConfig()->wifiFinderStore.stamp, 20240101000000);
}

TEST_F(FinderWindowLargeUpdate, ClosingDuringTheUpdateWaitsForNothing)
{
    // Closed while the helper fetches the list; the update's late end
    // reaches a window that is closed but still there, or none at all.
    std::atomic<bool> helperWorks = false;
    // Runs on the worker that the helper sleeps on, while the timer below reads the flag on this
    // thread.
    clock.onSleep = [&](int) { helperWorks = true; };
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "window destroyed" : "window kept");
        if (!finder) {
            // The first round's update has installed a list and saved a stamp. Both are undone
            // before the new window opens, so the second round starts with an update still to
            // make.
            helper->content.GetConfig()->wifiFinderStore.stamp = 20231231000000;
            std::filesystem::remove(installation->Path() / "data/hotspots1.csv");
            finder = std::make_unique<CWiFiFinderDlg>(helper->Shared());
            finder->show();
            WaitForTheList(*finder);
        }
        // Cleared again in each round. A flag left over from the first would let the timer close
        // the window before the helper had begun its work.
        helperWorks = false;
        bool closed = false;
        int sleepsAtTheClose = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The pointer is tested first because the timer can fire again after the window has
            // been destroyed, and closed keeps the close from happening twice.
            if (!finder || !finder->Updating() || !helperWorks || closed)
                return;
            closed = true;
            sleepsAtTheClose = clock.sleeps;
            finder->close();
            if (destroyed)
                finder.reset();
        });
        ticker.start(0);
        QTest::mouseClick(static_cast<QPushButton*>(finder->Control(IDC_FINDER_UPDATE)), Qt::LeftButton);
        // Waits for the flag and not for Updating(), since in the second round there may be no
        // window left to ask.
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000));
        ticker.stop();
        // Closing waited for nothing: the update is still going on.
        EXPECT_GT(QThreadPool::globalInstance()->activeThreadCount(), 0);
        // The wait cursor is gone as soon as the window closes, although the worker is still busy.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (finder) {
            EXPECT_FALSE(finder->isVisible());
            // A closed window reports no update even though the helper has not finished.
            EXPECT_FALSE(finder->Updating());
            EXPECT_TRUE(finder->isEnabled());
        }
        // The update ends on its own: the helper installs the list and saves
        // its stamp; its late end shows nothing.
        QThreadPool::globalInstance()->waitForDone();
        // More sleeps than at the close prove that the helper kept working after the window had
        // gone.
        EXPECT_GT(clock.sleeps, sleepsAtTheClose);
        // Handling the first batch of events may queue more, so a second pass follows before the
        // test concludes that nothing was shown.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(messages.messages.empty());
        if (finder) {
            // The kept window still holds the old rows: the late result is dropped, although the
            // new file is installed.
            EXPECT_EQ(finder->TableModel()->rowCount(), 2);
        }
        EXPECT_EQ(helper->content.GetConfig()->wifiFinderStore.stamp, 20240101000000);
        EXPECT_EQ(installation->Read("data/hotspots1.csv"), LargeList());
        // Sends the second round through the branch above that builds a fresh window.
        finder.reset();
    }
}
#endif

}  // namespace

namespace {

TEST_F(FinderWindowTest, EveryTextFitsItsControlAtTheOpeningSize)
{
    HotspotRow longest = Row("Convention Centre", "Lighthouse Gallery 45", true);
    // Replaces the street that Row() derived from the name, as this row is meant to fill its
    // columns with long texts.
    longest.street = "400 Victoria Road, Unit 20";
    longest.ssids = "Partner Hotspot,CityLink Open";
    longest.region = "Highlands";
    longest.op = "Skyline Mobile";
    longest.description = "Departure lounge, gates 1-12";
    Open({Row("Cafe", "Harbour Cafe"), longest, Row("Library", "Abbey Hall 3")});
    QApplication::processEvents();
    // Each clipped text becomes a failure of its own, so one run lists them all. These failures do
    // not end the test, and the picture is still saved to show them.
    for (const std::string& text : ClippedTexts(*window))
        ADD_FAILURE() << text;
    SaveWindowPicture(*window, QStringLiteral("finder"));
}

}  // namespace
