#pragma once
// The EQA setup wizard on screen: its four Qt pages, and the run that the
// main window's "Create..." command starts.
#include "ui/wizard_page_dialogs.h"

class CContentManager;
class IPrivilegedOperations;

// The pages, built once with the owner as their parent and shown as often
// as the wizard moves between them.
class CQtWizardPages : public IWizardPages {
public:
    explicit CQtWizardPages(QWidget* owner);

    WizardPageResult ShowWelcome(const WizardPageWork& onNext) override { return welcome_.Show(onNext); }
    WizardPageResult ShowNetworks(CNetworksPage& page) override { return networks_.Show(page); }
    WizardPageResult ShowCredentials(CCredentialsPage& page) override { return credentials_.Show(page); }
    WizardPageResult ShowFinish(const WizardPageWork& onFinish) override { return finish_.Show(onFinish); }

    CSettingsWelDlg& Welcome() { return welcome_; }
    CSettingsNetworksDlg& Networks() { return networks_; }
    CSettingsCredDlg& Credentials() { return credentials_; }
    CSettingsFinishDlg& Finish() { return finish_; }

private:
    CSettingsWelDlg welcome_;
    CSettingsNetworksDlg networks_;
    CSettingsCredDlg credentials_;
    CSettingsFinishDlg finish_;
};

// Runs the wizard over the program's WLAN binding and the loaded
// configuration; its messages belong to the owner. It tells the user how
// it ended, so nothing is returned.
void RunSetupWizard(QWidget* owner, CContentManager& content, IPrivilegedOperations& privileged);
