#pragma once
// "Wi-Fi Finder": the hotspot list as a virtual table under six filter
// boxes and a search box, with the list update and the details window.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDialog>
#include <QFutureWatcher>
#include <QIcon>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "finder/hotspot_list.h"
#include "finder/hotspot_view.h"
#include "finder/update_command.h"
#include "http/clock.h"
#include "session/work_runner.h"
#include "ui/gui_work_runner.h"

class IPrivilegedOperations;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Control ids of dialog 138.
enum FinderControl : int {
    IDC_FINDER_OPERATORS = 1005,
    IDC_FINDER_LIST = 1013,
    IDC_FINDER_LOCATIONS = 1014,
    IDC_FINDER_FILTERS_GROUP = 1016,
    IDC_FINDER_SEARCH = 1017,
    IDC_FINDER_UPDATE = 1019,
    IDC_FINDER_OK = 1020,
    IDC_FINDER_TYPES = 1021,
    IDC_FINDER_ADDRESSES = 1022,
    IDC_FINDER_REGIONS = 1023,
    IDC_FINDER_SEARCH_LABEL = 1024,
    IDC_FINDER_SSID = 1025,
    IDC_FINDER_RESET = 1026,
};

// The rows of the view: each cell's text is asked of the view when the
// table paints it; the model holds no copy of any row.
class CHotspotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CHotspotTableModel(CHotspotView& view, QObject* parent = nullptr)
        : QAbstractTableModel(parent), view_(view)
    {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Replace();
    void Repaint();

private:
    CHotspotView& view_;
};

// A filter box's entries, read from the box when shown.
class CFilterBoxModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CFilterBoxModel(const CFilterBox& box, QObject* parent = nullptr) : QAbstractListModel(parent), box_(box)
    {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Refill();

private:
    const CFilterBox& box_;
};

class CWiFiFinderDlg : public QDialog, private IHotspotViewSink {
    Q_OBJECT
public:
    // The content manager is the opener's and outlives the window.
    // privileged runs the Update command, on a worker that may outlive the
    // window; without it Update reports a network problem.
    explicit CWiFiFinderDlg(std::shared_ptr<IPrivilegedOperations> privileged, QWidget* parent = nullptr);
    ~CWiFiFinderDlg() override;

    // After initialisation and after a successful update.
    void Reload();
    void OnUpdate();
    void OnSize(int width, int height);
    // A double-click on a row of the list.
    void OnDoubleClickRow(int row);

    CHotspotList& List() { return list_; }
    CHotspotView& View() { return view_; }
    QWidget* Control(FinderControl id) const;
    QComboBox* FilterBox(HotspotCategory category) const { return filterBoxes_[category]; }
    QTableView* Table() const { return table_; }
    CHotspotTableModel* TableModel() const { return tableModel_; }
    // From Update until its outcome is told; the helper's call and the new
    // list's read run on a worker meanwhile.
    bool Updating() const { return updating_; }
    // From opening until the list, read on a worker thread, is shown.
    bool Loading() const { return loading_; }
    // Told when the update's wait begins (true) and ends (false), so that
    // the window that opened the finder holds its own timers meanwhile.
    void SetWaitObserver(std::function<void(bool)> observer) { waitObserver_ = std::move(observer); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void CreateControls();
    int WidthShowingTheAllEntries() const;
    // The filter row's width that is not its six boxes.
    int FilterRowMargins() const;
    void StartLoading();
    void ListLoaded(const std::shared_ptr<CHotspotList>& loaded);
    void SetListControlsEnabled(bool enabled);
    struct UpdateResult {
        int64_t helperResult = 0;
        // The new list, read when the helper installed one.
        std::shared_ptr<CHotspotList> read;
    };
    void UpdateEnded(UpdateResult result);
    void TellUpdateOutcome(HotspotUpdateOutcome outcome);
    // The update's wait is over: the window takes input again.
    void EndUpdateWait();
    void ShowFilterIndicator(bool active) override;
    void RowsReplaced() override;
    void RowsReordered() override;
    void BoxesChanged() override;

    std::shared_ptr<IPrivilegedOperations> privileged_;
    // Where the lists read are kept for the next open; empty for none.
    std::string cacheFile_;
    CHotspotList list_;
    CHotspotView view_{list_};
    // The list's read, begun before the window's controls are made.
    QFuture<std::shared_ptr<CHotspotList>> reading_;
    QIcon activeReset_;
    QIcon inactiveReset_;
    bool controlsExist_ = false;
    bool updating_ = false;
    bool loading_ = false;
    QFutureWatcher<std::shared_ptr<CHotspotList>> loadWatcher_;
    CGuiWorkRunner work_;
    // The running update's; a window that closes cancels it.
    CCancelToken updateToken_;
    std::function<void(bool)> waitObserver_;

    QLabel* searchLabel_ = nullptr;
    QLineEdit* search_ = nullptr;
    QGroupBox* filtersGroup_ = nullptr;
    std::array<QComboBox*, kHotspotCategories> filterBoxes_{};
    std::array<CFilterBoxModel*, kHotspotCategories> filterModels_{};
    QPushButton* reset_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* loadingNote_ = nullptr;
    CHotspotTableModel* tableModel_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* ok_ = nullptr;
};
