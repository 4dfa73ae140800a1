#include "ui/finder_window.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

#include "app/message_box.h"
#include "base/string_table.h"
#include "finder/list_cache.h"
#include "finder/update_command.h"
#include "privileged/privileged_operations.h"
#include "ui/hotspot_details_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

namespace {

// Indexed by column number, so the order must match the columns that CellText takes.
constexpr const char16_t* kColumnCaptions[kHotspotColumns] = {
    u"Location Type", u"Location Name", u"Street Address", u"Description", u"Region", u"Operator", u"SSID"};

struct FilterPlace {
    HotspotCategory category;
    FinderControl id;
    int x;
    int droppedHeight;  // dialog units of the open list
    const char* name;   // what a screen reader calls the box: what it filters, not its value
};
// Left to right.
constexpr FilterPlace kFilterPlaces[kHotspotCategories] = {
    {CATEGORY_TYPES, IDC_FINDER_TYPES, 9, 149, "Location type filter"},
    {CATEGORY_LOCATIONS, IDC_FINDER_LOCATIONS, 73, 149, "Location filter"},
    {CATEGORY_ADDRESSES, IDC_FINDER_ADDRESSES, 137, 149, "Address filter"},
    {CATEGORY_REGIONS, IDC_FINDER_REGIONS, 201, 149, "Region filter"},
    {CATEGORY_OPERATORS, IDC_FINDER_OPERATORS, 265, 60, "Operator filter"},
    {CATEGORY_SSID, IDC_FINDER_SSID, 329, 58, "SSID filter"},
};

bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The filter boxes are narrow for their All entries: their drop-down button
// gives up some of the style's width to the text.
class CFilterBoxStyle : public QProxyStyle {
public:
    // Moves the border between text and button by 9 pixels: the edit field grows by what the arrow
    // loses, so a 17 pixel button keeps 8. Right-to-left layouts move the opposite edges. A part
    // of 9 pixels or less is returned as the style made it, as it could end up with no width.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        constexpr int kTakenFromButton = 9;
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_ComboBox || rect.width() <= kTakenFromButton)
            return rect;
        const bool rightToLeft = option->direction == Qt::RightToLeft;
        if (part == SC_ComboBoxEditField)
            rightToLeft ? rect.adjust(-kTakenFromButton, 0, 0, 0) : rect.adjust(0, 0, kTakenFromButton, 0);
        else if (part == SC_ComboBoxArrow)
            rightToLeft ? rect.adjust(0, 0, -kTakenFromButton, 0) : rect.adjust(kTakenFromButton, 0, 0, 0);
        return rect;
    }
};

QStyle* FilterBoxStyle()
{
    // Shared by every finder window for as long as the program runs: a
    // widget does not own its style.
    static QStyle* const style = new CFilterBoxStyle;
    return style;
}

QString ToQString(std::u16string_view text)
{
    // Copies the given number of code units, so the text needs no terminating zero and the result
    // does not depend on the view's storage afterwards.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The reset button's picture: a circular arrow, 16 by 16 pixels.
QIcon MakeResetIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock: the arc
    // starts at 60 and runs 280 degrees, leaving a gap of 80 on the right. The arrowhead sits at
    // the start of the arc.
    painter.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(9.5, 0.5);
    head.lineTo(14.5, 3.5);
    head.lineTo(9.5, 6.5);
    head.closeSubpath();
    painter.fillPath(head, colour);
    // Painting has to be finished before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// Everything the window's opening needs of the list, made away from the
// window's thread: the records, the filter boxes' values and the first order.
std::shared_ptr<CHotspotList> ReadListForWindow(int sortColumn, const std::string& cacheFile)
{
    auto list = std::make_shared<CHotspotList>();
    LoadThroughCache(*list, cacheFile);
    list->CategoryIndex();
    list->ColumnOrder(sortColumn);
    return list;
}

}  // namespace

int CHotspotTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent gets 0; the other counts here follow the
    // same rule.
    return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int CHotspotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kHotspotColumns;
}

QVariant CHotspotTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The cell is asked of the view each time, so a new order shows as soon as the table repaints.
    return ToQString(view_.CellText(static_cast<size_t>(index.row()), index.column()));
}

QVariant CHotspotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kHotspotColumns)
        return ToQString(kColumnCaptions[section]);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// For a changed set of rows: the reset makes the table read the row count again and drop its
// selection and current cell. Nothing happens between the two calls because the rows belong to
// view_, not to this model.
void CHotspotTableModel::Replace()
{
    beginResetModel();
    endResetModel();
}

// For the same number of rows in another order: only the cell contents are announced as changed,
// so the table keeps its scroll position. With 3 rows the range runs from (0, 0) to (2, 6); with
// none there is no last index to name, hence the test.
void CHotspotTableModel::Repaint()
{
    if (view_.RowCount() > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(view_.RowCount()) - 1, kHotspotColumns - 1));
}

int CFilterBoxModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(box_.Count());
}

QVariant CFilterBoxModel::data(const QModelIndex& index, int role) const
{
    // A row beyond the entries the box has now is answered with nothing and never reaches Entry.
    if (role != Qt::DisplayRole || !index.isValid() || static_cast<size_t>(index.row()) >= box_.Count())
        return {};
    return ToQString(box_.Entry(static_cast<size_t>(index.row())));
}

// The reset also disturbs the combo box's current entry, so the caller has to set it again
// afterwards, as BoxesChanged does.
void CFilterBoxModel::Refill()
{
    beginResetModel();
    endResetModel();
}

CWiFiFinderDlg::CWiFiFinderDlg(std::shared_ptr<IPrivilegedOperations> privileged, QWidget* parent)
    : QDialog(parent),
      privileged_(std::move(privileged)),
      cacheFile_(HotspotCacheFile()),
      // The read owns its list; a window closed before the read ends leaves
      // it behind, and it goes when the read does.
      reading_(QtConcurrent::run(ReadListForWindow, view_.SortColumn(), cacheFile_)),
      activeReset_(MakeResetIcon(QColor(0, 102, 204))),
      inactiveReset_(MakeResetIcon(QColor(160, 160, 160)))
{
    setWindowTitle(QString::fromStdU16String(LoadResourceString(IDS_WIFI_FINDER)));
    setFont(DialogFont());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Tooltips show even while the window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    CreateControls();
    view_.SetSink(this);
    // A window wider than the template for its filter boxes is laid out at
    // that width before its columns take their share of the list.
    resize(std::max(DialogUnitsToPixelsX(420), WidthShowingTheAllEntries()), DialogUnitsToPixelsY(281));
    OnSize(width(), height());
    OnInitDialog();
}

CWiFiFinderDlg::~CWiFiFinderDlg()
{
    // Gone during the update: its work ends on its own, unheard.
    if (updating_)
        EndUpdateWait();
    view_.SetSink(nullptr);
}

void CWiFiFinderDlg::CreateControls()
{
    searchLabel_ = new QLabel(QStringLiteral("Search"), this);
    searchLabel_->setGeometry(DialogUnitsToPixels(QRect(221, 7, 24, 8)));
    search_ = new QLineEdit(this);
    search_->setGeometry(DialogUnitsToPixels(QRect(250, 5, 163, 14)));
    searchLabel_->setBuddy(search_);
    // Enter searches nothing more: it must not press OK and close the window.
    search_->installEventFilter(this);
    filtersGroup_ = new QGroupBox(QStringLiteral("Filters"), this);
    filtersGroup_->setGeometry(DialogUnitsToPixels(QRect(7, 18, 406, 28)));

    for (const FilterPlace& place : kFilterPlaces) {
        auto* box = new QComboBox(this);
        box->setStyle(FilterBoxStyle());
        auto* model = new CFilterBoxModel(view_.Box(place.category), box);
        // A box may offer a value of every record: keep it from measuring them all.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
        box->setModel(model);
        box->setAccessibleName(QString::fromLatin1(place.name));
        box->view()->setAccessibleName(QString::fromLatin1(place.name));
        if (auto* list = qobject_cast<QListView*>(box->view()))
            list->setUniformItemSizes(true);
        const int closedHeight = box->sizeHint().height();
        box->setGeometry(QRect(DialogUnitsToPixels(QRect(place.x, 27, 62, 12)).topLeft(),
                               QSize(DialogUnitsToPixelsX(62), closedHeight)));
        const int itemHeight = std::max(1, box->fontMetrics().height() + 2);
        box->setMaxVisibleItems(std::max(1, (DialogUnitsToPixelsY(place.droppedHeight) - closedHeight) / itemHeight));
        const HotspotCategory category = place.category;
        connect(box, &QComboBox::activated, this, [this, category](int index) { view_.Box(category).Select(index); });
        filterBoxes_[place.category] = box;
        filterModels_[place.category] = model;
    }

    reset_ = new QPushButton(this);
    reset_->setGeometry(DialogUnitsToPixels(QRect(395, 25, 16, 16)));
    reset_->setIconSize(QSize(16, 16));
    reset_->setAutoDefault(false);
    reset_->setAccessibleName(QString::fromStdU16String(LoadResourceString(IDS_RESET_FILTERS)));
    reset_->installEventFilter(this);

    table_ = new QTableView(this);
    table_->setGeometry(DialogUnitsToPixels(QRect(7, 49, 406, 208)));
    tableModel_ = new CHotspotTableModel(view_, table_);
    table_->setModel(tableModel_);
    table_->setAccessibleName(QStringLiteral("Hotspots"));
    // Tab goes on to the next control; the arrows move between the rows.
    table_->setTabKeyNavigation(false);
    // Enter opens the current row's details instead of pressing OK.
    table_->installEventFilter(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setSortingEnabled(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    loadingNote_ = new QLabel(QStringLiteral("Loading the hotspot list..."), this);
    loadingNote_->setAlignment(Qt::AlignCenter);
    loadingNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loadingNote_->setGeometry(table_->geometry());
    loadingNote_->hide();

    update_ = new QPushButton(QStringLiteral("Update"), this);
    update_->setGeometry(DialogUnitsToPixels(QRect(306, 260, 50, 14)));
    update_->setAutoDefault(false);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setGeometry(DialogUnitsToPixels(QRect(363, 260, 50, 14)));
    ok_->setDefault(true);

    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { view_.SetSearchText(text.toStdU16String()); });
    connect(reset_, &QPushButton::clicked, this, [this] { view_.ResetFilters(); });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { view_.SortByColumn(column); });
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OnDoubleClickRow(index.row()); });
    connect(update_, &QPushButton::clicked, this, &CWiFiFinderDlg::OnUpdate);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    connect(&loadWatcher_, &QFutureWatcherBase::finished, this, [this] { ListLoaded(loadWatcher_.result()); });
    // Closed during the update, the window leaves its work to end on its
    // own, as at opening, and shows nothing of it.
    connect(this, &QDialog::finished, this, [this] {
        if (updating_)
            EndUpdateWait();
    });
    controlsExist_ = true;
}

int CWiFiFinderDlg::WidthShowingTheAllEntries() const
{
    // The width that the layout rule turns into filter boxes wide enough
    // for their All entries in the user's font and the style.
    int boxWidth = 0;
    for (const FilterPlace& place : kFilterPlaces) {
        QComboBox* box = filterBoxes_[place.category];
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = QRect(QPoint(0, 0), box->size());
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const int text = box->fontMetrics().horizontalAdvance(ToQString(view_.Box(place.category).AllText()));
        // The closed box draws its text a pixel inside the field.
        boxWidth = std::max(boxWidth, text + 2 + box->width() - field.width());
    }
    return (boxWidth + 1) * kHotspotCategories + FilterRowMargins();
}

int CWiFiFinderDlg::FilterRowMargins() const
{
    // The row's 22 pixels are the Types box's 9 on the left and 13 on the
    // right; a Types box further right (a larger font) counts its own x, so
    // that the last box still ends before the reset button.
    return std::max(filterBoxes_[CATEGORY_TYPES]->x(), 9) + 13 + reset_->width() + 5;
}

void CWiFiFinderDlg::OnInitDialog()
{
    const QIcon icon = LoadMainIcon();
    setWindowIcon(icon);
    ShowFilterIndicator(false);

    // Each column gets an equal share of the table's inner width, once; OnSize leaves the column
    // widths alone.
    const int columnWidth = (table_->width() - 2 * table_->frameWidth()) / kHotspotColumns;
    for (int column = 0; column < kHotspotColumns; ++column)
        table_->setColumnWidth(column, columnWidth);

    StartLoading();
}

void CWiFiFinderDlg::StartLoading()
{
    // A large list takes a while to read: the window is up meanwhile, shows
    // that it works and can be closed, but nothing acts on the list yet.
    loading_ = true;
    SetListControlsEnabled(false);
    setCursor(Qt::BusyCursor);
    loadingNote_->show();
    loadingNote_->raise();
    // The read may be over already. The watcher still reports the end through the event loop, so
    // ListLoaded runs after the constructor and not inside this call.
    loadWatcher_.setFuture(reading_);
}

void CWiFiFinderDlg::ListLoaded(const std::shared_ptr<CHotspotList>& loaded)
{
    list_.ReplaceWith(std::move(*loaded));
    Reload();
    loadingNote_->hide();
    unsetCursor();
    SetListControlsEnabled(true);
    // The search box was disabled when the window opened: the focus goes
    // there now, as it would have.
    if (!focusWidget() || focusWidget() == ok_)
        search_->setFocus();
    loading_ = false;
}

void CWiFiFinderDlg::SetListControlsEnabled(bool enabled)
{
    for (QWidget* control :
         {static_cast<QWidget*>(searchLabel_), static_cast<QWidget*>(search_), static_cast<QWidget*>(filtersGroup_),
          static_cast<QWidget*>(reset_), static_cast<QWidget*>(table_), static_cast<QWidget*>(update_)})
        control->setEnabled(enabled);
    for (QComboBox* box : filterBoxes_)
        box->setEnabled(enabled);
}

void CWiFiFinderDlg::Reload()
{
    view_.Reload();
}

// The window keeps ownership of the returned control; an id not listed gives null.
QWidget* CWiFiFinderDlg::Control(FinderControl id) const
{
    switch (id) {
    case IDC_FINDER_SEARCH_LABEL: return searchLabel_;
    case IDC_FINDER_SEARCH: return search_;
    case IDC_FINDER_FILTERS_GROUP: return filtersGroup_;
    case IDC_FINDER_TYPES: return filterBoxes_[CATEGORY_TYPES];
    case IDC_FINDER_LOCATIONS: return filterBoxes_[CATEGORY_LOCATIONS];
    case IDC_FINDER_ADDRESSES: return filterBoxes_[CATEGORY_ADDRESSES];
    case IDC_FINDER_REGIONS: return filterBoxes_[CATEGORY_REGIONS];
    case IDC_FINDER_OPERATORS: return filterBoxes_[CATEGORY_OPERATORS];
    case IDC_FINDER_SSID: return filterBoxes_[CATEGORY_SSID];
    case IDC_FINDER_RESET: return reset_;
    case IDC_FINDER_LIST: return table_;
    case IDC_FINDER_UPDATE: return update_;
    case IDC_FINDER_OK: return ok_;
    }
    return nullptr;
}

// The tip is the same in both states. OnInitDialog calls this once to give the button its first
// icon and the text that eventFilter shows.
void CWiFiFinderDlg::ShowFilterIndicator(bool active)
{
    reset_->setIcon(active ? activeReset_ : inactiveReset_);
    reset_->setToolTip(QString::fromStdU16String(LoadResourceString(IDS_RESET_FILTERS)));
}

// The number of rows may differ from before, so the model is reset; RowsReordered can do with a
// repaint because only the order changed.
void CWiFiFinderDlg::RowsReplaced()
{
    tableModel_->Replace();
}

void CWiFiFinderDlg::RowsReordered()
{
    tableModel_->Repaint();
}

void CWiFiFinderDlg::BoxesChanged()
{
    for (int category = 0; category < kHotspotCategories; ++category) {
        QComboBox* box = filterBoxes_[category];
        // Only the user's own choices reach the view.
        const QSignalBlocker blocker(box);
        // The blocker silences the box, not the model, so the box still takes in the reset. The
        // selection comes after it because the index refers to the new entries.
        filterModels_[category]->Refill();
        box->setCurrentIndex(view_.Box(static_cast<HotspotCategory>(category)).Selected());
    }
}

void CWiFiFinderDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize(width(), height());
}

void CWiFiFinderDlg::OnSize(int width, int height)
{
    if (!controlsExist_)
        return;
    const auto move = [](QWidget* widget, int x, int y, int w, int h) { widget->setGeometry(x, y, w, h); };

    move(search_, width - search_->width() - 7, 5, search_->width(), search_->height());
    move(searchLabel_, search_->x() - searchLabel_->width() - 5, (search_->height() - searchLabel_->height()) / 2 + 5,
         searchLabel_->width(), searchLabel_->height());
    move(filtersGroup_, filtersGroup_->x(), filtersGroup_->y(), width - 14, filtersGroup_->height());
    move(reset_, width - 11 - reset_->width(), reset_->y(), reset_->width(), reset_->height());

    const int filterWidth = (width - FilterRowMargins()) / 6 - 1;
    QComboBox* first = filterBoxes_[CATEGORY_TYPES];
    int x = first->x();
    const int y = first->y();
    const int boxHeight = first->height();
    for (const FilterPlace& place : kFilterPlaces) {
        move(filterBoxes_[place.category], x, y, filterWidth, boxHeight);
        x += filterWidth + 2;
    }

    move(ok_, width - 7 - ok_->width(), height - 8 - ok_->height(), ok_->width(), ok_->height());
    move(update_, ok_->x() - update_->width() - 5, ok_->y(), update_->width(), update_->height());
    move(table_, table_->x(), table_->y(), width - 14, ok_->y() - table_->y() - 3);
    loadingNote_->setGeometry(table_->geometry());
    update();
}

void CWiFiFinderDlg::OnDoubleClickRow(int row)
{
    if (row < 0)
        return;
    // The row number is a position in the current order, which the view translates into a record;
    // a row without one is ignored.
    const CHotspotRecord* record = view_.RecordAtRow(static_cast<size_t>(row));
    if (!record)
        return;
    CHotspotDetailDlg details(*record, this);
    details.exec();
}

void CWiFiFinderDlg::OnUpdate()
{
    if (updating_)
        return;
    if (!privileged_) {
        ShowResourceMessage(static_cast<QWidget*>(this), IDS_WIFI_FINDER, IDS_HOTSPOTS_NETWORK_PROBLEM, MB_OK);
        return;
    }
    // The window shows that it works and takes no input until the update is over.
    updating_ = true;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (waitObserver_)
        waitObserver_(true);
    // The helper installs the new list, which is then read apart from the
    // shown one; the shown one stays whole meanwhile.
    updateToken_ = CCancelToken();
    RunThen(
        work_, updateToken_,
        [privileged = privileged_, sortColumn = view_.SortColumn(),
         cacheFile = cacheFile_](const std::atomic<bool>& cancelled) {
            UpdateResult result{privileged->UpdateHotspotList(), nullptr};
            if (UpdateOutcomeOf(result.helperResult) == HotspotUpdateOutcome::Updated && !cancelled)
                result.read = ReadUpdatedList(sortColumn, cacheFile);
            return result;
        },
        [this](UpdateResult result) { UpdateEnded(std::move(result)); });
}

void CWiFiFinderDlg::UpdateEnded(UpdateResult result)
{
    const HotspotUpdateOutcome outcome = UpdateOutcomeOf(result.helperResult);
    if (result.read)
        ShowUpdatedList(list_, view_, std::move(*result.read));
    EndUpdateWait();
    TellUpdateOutcome(outcome);
}

void CWiFiFinderDlg::TellUpdateOutcome(HotspotUpdateOutcome outcome)
{
    // The message comes once the window takes input again.
    ShowResourceMessage(static_cast<QWidget*>(this), IDS_WIFI_FINDER, HotspotUpdateMessage(outcome), MB_OK);
}

void CWiFiFinderDlg::EndUpdateWait()
{
    updateToken_.Cancel();
    if (waitObserver_)
        waitObserver_(false);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    updating_ = false;
}

bool CWiFiFinderDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The reset button's tip shows at once.
    if (watched == reset_ && event->type() == QEvent::Enter)
        QToolTip::showText(QCursor::pos(), reset_->toolTip(), reset_);
    if (watched == search_ && IsEnter(event))
        return true;
    if (watched == table_ && IsEnter(event)) {
        if (table_->currentIndex().isValid())
            OnDoubleClickRow(table_->currentIndex().row());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
