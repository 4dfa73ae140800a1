#include "ui/wizard_page_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/protect_memory.h"
#include "ui/main_window_layout.h"
#include "ui/template_layout.h"

namespace {

// Bitmap 159: a Wi-Fi sign over a padlock on the program's blue, beside
// the pages' texts.
const char* const kWizardPictureResource = ":/ui/wizard_picture.png";
// Its place: the bitmap's 186 by 278 pixels in the template's dialog units.
constexpr QRect kPicturePlace(7, 7, 124, 171);
// A closed drop-down list's height; the template's is the dropped list's.
constexpr int kClosedListUnits = 12;

// The edit control's text, handed over without leaving a copy behind.
template <typename Store>
void HandOver(const QLineEdit* edit, Store store)
{
    // The text is only lent to store: it is wiped straight after the call, so store must take its
    // own copy and keep no reference.
    std::u16string text = edit->text().toStdU16String();
    store(text);
    WipeString(text);
}

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Shows a list model's entries and selection in a drop-down list without
// the list reporting a change.
void ShowList(QComboBox* box, const CDropDownList& list)
{
    // Clearing, adding the first entry and setting the index can each emit currentIndexChanged.
    // Unblocked, those signals would write passing indexes into the model whose selection is being
    // shown.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const std::u16string& entry : list.Entries())
        box->addItem(Text(entry));
    box->setCurrentIndex(list.Selected());
}

// A drop-down list is named for what it chooses, closed and open, never by
// the entry it shows.
void NameDropDownList(QComboBox* box, const QString& name)
{
    box->setAccessibleName(name);
    box->view()->setAccessibleName(name);
}

}  // namespace

CWizardPageDlg::CWizardPageDlg(int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("EQA Wizard"));
    setFont(DialogFont());
    layout_ = new CTemplateLayout(this, QSize(width, height));
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QString::fromLatin1(kWizardPictureResource)));
    picture->setAccessibleName(QStringLiteral("Secure Wi-Fi"));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout_->Add(picture, kPicturePlace);
}

QWidget* CWizardPageDlg::Control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

WizardPageResult CWizardPageDlg::ShowModal(WizardPageWork work)
{
    work_ = std::move(work);
    const int result = exec();
    work_ = {};
    switch (result) {
    case QDialog::Accepted: return WizardPageResult::Ok;
    case kWizardBackResult: return WizardPageResult::Back;
    default: return WizardPageResult::Cancel;
    }
}

void CWizardPageDlg::OnNext()
{
    if (working_)
        return;
    if (!work_) {
        accept();
        return;
    }
    // The work holds what the wizard waits for: the page neither ends nor
    // starts it again until it has returned.
    SetWorking(true);
    working_.emplace();
    RunThen(
        runner_, *working_,
        [work = work_](const std::atomic<bool>&) {
            work();
            return true;
        },
        [this](bool) {
            working_.reset();
            SetWorking(false);
            accept();
        });
}

void CWizardPageDlg::SetWorking(bool working)
{
    for (const auto& [id, control] : controls_) {
        if (qobject_cast<QPushButton*>(control))
            control->setEnabled(!working);
    }
    if (working)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CWizardPageDlg::done(int result)
{
    // The close box and Escape wait for the work, whose answer ends the page.
    if (working_ && result != QDialog::Accepted)
        return;
    QDialog::done(result);
}

QLabel* CWizardPageDlg::AddText(const char* text, const QRect& units)
{
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout_->Add(label, units);
    texts_.push_back(label);
    return label;
}

void CWizardPageDlg::AddButton(int id, const char* text, const QRect& units)
{
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    layout_->Add(button, units);
    controls_[id] = button;
    switch (id) {
    case IDC_WIZARD_NEXT:
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { OnNext(); });
        break;
    case IDC_WIZARD_BACK: connect(button, &QPushButton::clicked, this, [this] { done(kWizardBackResult); }); break;
    default: connect(button, &QPushButton::clicked, this, &QDialog::reject); break;
    }
}

QComboBox* CWizardPageDlg::AddDropDownList(int id, const QRect& units)
{
    auto* box = new QComboBox(this);
    // The template's height is the list's when dropped; closed, the box is
    // as high as its style asks.
    layout_->Add(box, QRect(units.topLeft(), QSize(units.width(), kClosedListUnits)));
    const int droppedRoom = DialogUnitsToPixelsY(units.height() - kClosedListUnits);
    const int itemHeight = std::max(1, box->fontMetrics().height() + 2);
    box->setMaxVisibleItems(std::max(1, droppedRoom / itemHeight));
    controls_[id] = box;
    return box;
}

QLineEdit* CWizardPageDlg::AddEdit(int id, const QRect& units)
{
    // A line edit scrolls horizontally as the text grows.
    auto* edit = new QLineEdit(this);
    layout_->Add(edit, units);
    controls_[id] = edit;
    return edit;
}

CSettingsWelDlg::CSettingsWelDlg(QWidget* parent) : CWizardPageDlg(321, 206, parent)
{
    AddButton(IDC_WIZARD_CANCEL, "Cancel", QRect(200, 185, 50, 14));
    AddButton(IDC_WIZARD_NEXT, "Next >", QRect(264, 185, 50, 14));
    AddText(
        "This program configures your computer for Effortless Quick Access (EQA) to the Nuvella service. After "
        "installation, you will be able to automatically log-in to any Davidudi hotspot when it is in range.",
        QRect(138, 7, 176, 42));
    AddText("Please make sure NetworkManager is running before you proceed with the installation.",
            QRect(138, 54, 176, 51));
}

CSettingsNetworksDlg::CSettingsNetworksDlg(QWidget* parent) : CWizardPageDlg(322, 206, parent)
{
    list_ = AddDropDownList(IDC_WIZARD_NETWORKS, QRect(139, 44, 176, 50));
    AddButton(IDC_WIZARD_BACK, "< Back", QRect(200, 185, 50, 14));
    AddButton(IDC_WIZARD_NEXT, "Next >", QRect(265, 185, 50, 14));
    AddText("More than one wireless network connection are found. Select one of them to configure for EQA.",
            QRect(139, 7, 176, 28))
        ->setBuddy(list_);
    NameDropDownList(list_, QStringLiteral("Wireless network connection"));
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (page_)
            page_->List().Select(index);
    });
}

WizardPageResult CSettingsNetworksDlg::Show(CNetworksPage& page)
{
    // Must precede OnInitDialog, which reads the model. It is reset after the dialog ends so that
    // no later signal reaches a model that may be gone.
    page_ = &page;
    OnInitDialog();
    const WizardPageResult result = ShowModal();
    page_ = nullptr;
    return result;
}

void CSettingsNetworksDlg::OnInitDialog()
{
    ShowList(list_, page_->List());
}

void CSettingsNetworksDlg::OnNext()
{
    // Only this button calls the model's Next, and it does so before the dialog ends; Back and
    // Cancel leave without it.
    page_->Next();
    accept();
}

CSettingsCredDlg::CSettingsCredDlg(QWidget* parent) : CWizardPageDlg(322, 206, parent)
{
    operators_ = AddDropDownList(IDC_WIZARD_OPERATORS, QRect(186, 53, 129, 30));
    domains_ = AddDropDownList(IDC_WIZARD_DOMAINS, QRect(186, 70, 129, 30));
    userName_ = AddEdit(IDC_WIZARD_USER_NAME, QRect(186, 86, 129, 14));
    password_ = AddEdit(IDC_WIZARD_PASSWORD, QRect(186, 104, 129, 14));
    password_->setEchoMode(QLineEdit::Password);
    AddButton(IDC_WIZARD_BACK, "< Back", QRect(200, 185, 50, 14));
    AddButton(IDC_WIZARD_NEXT, "Next >", QRect(265, 185, 50, 14));
    AddText(
        "Enter the username and password provided by your operator. If you have forgotten your username and "
        "password, please contact your operator for assistance.",
        QRect(139, 7, 176, 42));
    // Each label names its field for a screen reader.
    AddText("Operator", QRect(139, 54, 44, 8))->setBuddy(operators_);
    AddText("Domain", QRect(139, 72, 44, 8))->setBuddy(domains_);
    AddText("User name", QRect(139, 89, 44, 8))->setBuddy(userName_);
    AddText("Password", QRect(139, 107, 44, 8))->setBuddy(password_);
    // A drop-down list would be announced by the entry it shows.
    NameDropDownList(operators_, QStringLiteral("Operator"));
    NameDropDownList(domains_, QStringLiteral("Domain"));
    connect(operators_, &QComboBox::currentIndexChanged, this, &CSettingsCredDlg::OnOperatorChanged);
    connect(domains_, &QComboBox::currentIndexChanged, this, &CSettingsCredDlg::OnDomainChanged);
}

WizardPageResult CSettingsCredDlg::Show(CCredentialsPage& page)
{
    page_ = &page;
    OnInitDialog();
    // Back and Cancel do not read the edits, so text typed since the last change of operator or
    // domain is dropped by the clearing below.
    const WizardPageResult result = ShowModal();
    // The page is built once; it keeps no password while hidden.
    userName_->clear();
    password_->clear();
    page_ = nullptr;
    return result;
}

void CSettingsCredDlg::OnInitDialog()
{
    ShowList(operators_, page_->Operators());
    ShowDomains();
    ShowTexts();
}

void CSettingsCredDlg::OnNext()
{
    // Must come before accept: once the dialog has ended, Show empties both edits and the typed
    // text would be lost.
    ReadTexts();
    accept();
}

void CSettingsCredDlg::OnOperatorChanged(int index)
{
    if (!page_)
        return;
    // Composing the user name starts from what the fields hold.
    ReadTexts();
    // The choice can alter the domains and the texts, so both are shown again. ShowDomains fills
    // its list with signals blocked, so OnDomainChanged does not run in the middle of this.
    page_->SelectOperator(index);
    ShowDomains();
    ShowTexts();
}

void CSettingsCredDlg::OnDomainChanged(int index)
{
    if (!page_)
        return;
    // Saves what was typed first, since ShowTexts below overwrites both edits from the model.
    ReadTexts();
    page_->SelectDomain(index);
    ShowTexts();
}

void CSettingsCredDlg::ShowDomains()
{
    ShowList(domains_, page_->Domains());
}

void CSettingsCredDlg::ShowTexts()
{
    userName_->setText(Text(page_->UserName()));
    password_->setText(Text(page_->Password()));
}

void CSettingsCredDlg::ReadTexts()
{
    // The lambdas use page_ unchecked, so this may run only while Show has a model set.
    HandOver(userName_, [this](const std::u16string& text) { page_->SetUserName(text); });
    HandOver(password_, [this](const std::u16string& text) { page_->SetPassword(text); });
}

CSettingsFinishDlg::CSettingsFinishDlg(QWidget* parent) : CWizardPageDlg(322, 206, parent)
{
    AddButton(IDC_WIZARD_BACK, "< Back", QRect(200, 185, 50, 14));
    // Finish carries the Next id, which makes it the default button and ends the page with Ok
    // through the base class's OnNext.
    AddButton(IDC_WIZARD_NEXT, "Finish", QRect(265, 185, 50, 14));
    AddText("Click Finish to complete the EQA setup.", QRect(139, 7, 176, 68));
}
