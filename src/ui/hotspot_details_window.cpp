/*
 * Builds a read-only dialog from one table of rows: the constructor walks kRows to make a label
 * and a box for each, then OnInitDialog copies the record's fields into texts_ and shows them.
 * texts_ and boxes_ are both indexed by Slot, so one box id leads to its text and its widget
 * alike. The boxes must exist before OnInitDialog runs, as it writes into them.
 */
#include "ui/hotspot_details_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/main_window_layout.h"
#include "ui/template_layout.h"

namespace {

// y and height are in the same units as the 260 by 220 size given to CTemplateLayout.
struct DetailRow {
    const char* label;
    HotspotDetailBox id;
    int y;
    int height;
};

// Dialog 139: labels at x 7, boxes at x 64, 189 units wide.
constexpr DetailRow kRows[] = {
    {"SSID", IDC_DETAIL_SSID, 7, 14},          {"Operator", IDC_DETAIL_OPERATOR, 29, 14},
    {"Location", IDC_DETAIL_LOCATION, 51, 14}, {"Address", IDC_DETAIL_ADDRESS, 72, 34},
    {"Region", IDC_DETAIL_REGION, 112, 14},    {"Description", IDC_DETAIL_DESCRIPTION, 133, 14},
    {"Notes", IDC_DETAIL_NOTES, 154, 14},      {"Last Updated", IDC_DETAIL_LAST_UPDATED, 174, 14},
};

// The ids run without a gap from 1012 to 1019, so the address box, 1015, gets slot 3 and the last
// box slot 7, which fills the arrays of eight. A new id must continue the run, and both arrays
// must grow with it.
size_t Slot(HotspotDetailBox box)
{
    return static_cast<size_t>(box - IDC_DETAIL_SSID);
}

}  // namespace

// With an empty second line and a filled third, the result is the street, one break and the third
// line, with no blank line between.
std::u16string HotspotAddressText(const CHotspotRecord& record)
{
    std::u16string text(record.StreetAddress());
    for (const std::u16string_view line : {record.AddressLine2(), record.AddressLine3()}) {
        if (!line.empty()) {
            text += u"\r\n";
            text += line;
        }
    }
    return text;
}

CHotspotDetailDlg::CHotspotDetailDlg(const CHotspotRecord& record, QWidget* parent) : QDialog(parent), record_(record)
{
    setWindowTitle(QStringLiteral("Hotspot Details"));
    setFont(DialogFont());
    auto* layout = new CTemplateLayout(this, QSize(260, 220));
    for (const DetailRow& row : kRows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        // Two units down, the 8-unit label stands about level with the middle of a 14-unit box:
        // for SSID the box spans 7 to 21 and the label 9 to 17.
        layout->Add(label, QRect(7, row.y + 2, 55, 8));
        QWidget* box;
        if (row.id == IDC_DETAIL_ADDRESS) {
            auto* edit = new QPlainTextEdit(this);
            edit->setReadOnly(true);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            box = edit;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(true);
            box = edit;
        }
        layout->Add(box, QRect(64, row.y, 189, row.height));
        label->setBuddy(box);
        // A multi-line box reads its name from no buddy.
        box->setAccessibleName(label->text());
        boxes_[Slot(row.id)] = box;
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layout->Add(ok, QRect(107, 199, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    OnInitDialog();
}

void CHotspotDetailDlg::OnInitDialog()
{
    texts_[Slot(IDC_DETAIL_SSID)] = record_.Ssids();
    texts_[Slot(IDC_DETAIL_OPERATOR)] = record_.Operator();
    texts_[Slot(IDC_DETAIL_LOCATION)] = record_.LocationName();
    texts_[Slot(IDC_DETAIL_ADDRESS)] = HotspotAddressText(record_);
    texts_[Slot(IDC_DETAIL_REGION)] = record_.Region();
    texts_[Slot(IDC_DETAIL_DESCRIPTION)] = record_.Description();
    texts_[Slot(IDC_DETAIL_NOTES)] = record_.EqaEnabled() ? u"EQA Enabled" : u"";
    texts_[Slot(IDC_DETAIL_LAST_UPDATED)] = record_.LastUpdated();
    for (const DetailRow& row : kRows) {
        const QString text = QString::fromStdU16String(texts_[Slot(row.id)]);
        // Only the address has a multi-line box, so the other branch may cast without a check. The
        // CR LF breaks stay in texts_; just the displayed copy gets plain line feeds.
        if (auto* edit = qobject_cast<QPlainTextEdit*>(boxes_[Slot(row.id)]))
            edit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        else
            static_cast<QLineEdit*>(boxes_[Slot(row.id)])->setText(text);
    }
}

// An id outside the eight makes at() throw, also one below the first, which Slot turns into a huge
// index.
const std::u16string& CHotspotDetailDlg::Text(HotspotDetailBox box) const
{
    return texts_.at(Slot(box));
}

QWidget* CHotspotDetailDlg::Box(HotspotDetailBox box) const
{
    return boxes_.at(Slot(box));
}
