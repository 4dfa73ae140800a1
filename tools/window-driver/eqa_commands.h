#pragma once
// The main window's Configure EQA commands, run through its menu as a user
// would: "Create..." walks the setup wizard's pages, "Remove" is confirmed.
// Message boxes go to the presenter, which answers them with OK.
#include <QString>

class AnsweringPresenter;
class CNVXClientWinDlg;

struct WizardWalkInput {
    QString userName;
    QString password;
    // Pictures go to PREFIX-1.png, PREFIX-2.png, ... in the order shown.
    QString picturePrefix;
};

// "Create...": Next on the welcome page, the first adapter on the networks
// page (shown only with several adapters), the user name and password typed
// into the credentials page's fields, Finish. Every page and message box is
// saved as a picture before it is answered; a page shown a second time is
// cancelled, which ends the wizard. True when the wizard reported success.
bool WalkSetupWizard(CNVXClientWinDlg& window, AnsweringPresenter& presenter, const WizardWalkInput& input);

// "Remove", confirmed with OK; true when the removal reported success.
bool RemoveEqa(CNVXClientWinDlg& window, const AnsweringPresenter& presenter);
