#pragma once
// "Hotspot Details": every user-facing field of one hotspot in read-only
// boxes, the address with its extra lines.
#include <QDialog>

#include <array>
#include <string>

#include "finder/hotspot_record.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Ids of the text boxes of dialog 139.
enum HotspotDetailBox : int {
    IDC_DETAIL_SSID = 1012,
    IDC_DETAIL_OPERATOR = 1013,
    IDC_DETAIL_LOCATION = 1014,
    IDC_DETAIL_ADDRESS = 1015,
    IDC_DETAIL_REGION = 1016,
    IDC_DETAIL_DESCRIPTION = 1017,
    IDC_DETAIL_NOTES = 1018,
    IDC_DETAIL_LAST_UPDATED = 1019,
};

// StreetAddress, then AddressLine2 and AddressLine3 each on a line of its
// own when not empty.
std::u16string HotspotAddressText(const CHotspotRecord& record);

class CHotspotDetailDlg : public QDialog {
    Q_OBJECT
public:
    // The record belongs to the opener's list and outlives the window.
    explicit CHotspotDetailDlg(const CHotspotRecord& record, QWidget* parent = nullptr);

    // The text of a box, as copied from the record.
    const std::u16string& Text(HotspotDetailBox box) const;
    QWidget* Box(HotspotDetailBox box) const;

private:
    void OnInitDialog();

    const CHotspotRecord& record_;
    std::array<std::u16string, 8> texts_;
    std::array<QWidget*, 8> boxes_{};
};
