#pragma once
// The four pages of the EQA setup wizard (dialogs 134, 137, 135, 136):
// modal dialogs under the caption "EQA Wizard" with the wizard's picture on
// the left. The networks and credentials pages show their Qt-free model as
// it stands when they open and hand the user's changes to it.
#include <QDialog>

#include <map>
#include <vector>

#include "wlan/setup_wizard.h"

class CTemplateLayout;
class QComboBox;
class QLabel;
class QLineEdit;

// Control ids of the wizard's pages.
enum WizardControl : int {
    IDC_WIZARD_NEXT = 1,
    IDC_WIZARD_CANCEL = 2,
    IDC_WIZARD_OPERATORS = 1005,
    IDC_WIZARD_DOMAINS = 1006,
    IDC_WIZARD_USER_NAME = 1007,
    IDC_WIZARD_PASSWORD = 1008,
    IDC_WIZARD_NETWORKS = 1009,
    IDC_WIZARD_BACK = 1031,
};

// What "< Back" ends a page with.
inline constexpr int kWizardBackResult = 3;

// Caption, size, picture and buttons shared by the pages.
class CWizardPageDlg : public QDialog {
    Q_OBJECT
public:
    // The control with the id; null when the page has none.
    QWidget* Control(int id) const;
    // The static texts in the order they were placed.
    const std::vector<QLabel*>& Texts() const { return texts_; }

protected:
    // Width and height in dialog units.
    CWizardPageDlg(int width, int height, QWidget* parent);

    // Shows the page modally until one of its buttons or the close box ends it.
    WizardPageResult ShowModal();
    QLabel* AddText(const char* text, const QRect& units);
    void AddButton(int id, const char* text, const QRect& units);
    QComboBox* AddDropDownList(int id, const QRect& units);
    QLineEdit* AddEdit(int id, const QRect& units);
    // "Next >" or "Finish": ends the page with OK.
    virtual void OnNext() { accept(); }

private:
    CTemplateLayout* layout_;
    std::map<int, QWidget*> controls_;
    std::vector<QLabel*> texts_;
};

class CSettingsWelDlg : public CWizardPageDlg {
    Q_OBJECT
public:
    explicit CSettingsWelDlg(QWidget* parent = nullptr);
    WizardPageResult Show() { return ShowModal(); }
};

class CSettingsNetworksDlg : public CWizardPageDlg {
    Q_OBJECT
public:
    explicit CSettingsNetworksDlg(QWidget* parent = nullptr);
    // The model must have been opened; it is used while the page shows.
    WizardPageResult Show(CNetworksPage& page);
    QComboBox* List() const { return list_; }

private:
    void OnInitDialog();
    void OnNext() override;

    QComboBox* list_;
    CNetworksPage* page_ = nullptr;
};

class CSettingsCredDlg : public CWizardPageDlg {
    Q_OBJECT
public:
    explicit CSettingsCredDlg(QWidget* parent = nullptr);
    // The model must have been opened; it is used while the page shows.
    // The edit controls are emptied when the page closes.
    WizardPageResult Show(CCredentialsPage& page);
    QComboBox* Operators() const { return operators_; }
    QComboBox* Domains() const { return domains_; }
    QLineEdit* UserName() const { return userName_; }
    QLineEdit* Password() const { return password_; }

private:
    void OnInitDialog();
    void OnNext() override;
    void OnOperatorChanged(int index);
    void OnDomainChanged(int index);
    void ShowDomains();
    void ShowTexts();
    void ReadTexts();

    QComboBox* operators_;
    QComboBox* domains_;
    QLineEdit* userName_;
    QLineEdit* password_;
    CCredentialsPage* page_ = nullptr;
};

class CSettingsFinishDlg : public CWizardPageDlg {
    Q_OBJECT
public:
    explicit CSettingsFinishDlg(QWidget* parent = nullptr);
    WizardPageResult Show() { return ShowModal(); }
};
