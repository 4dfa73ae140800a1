/*
 * Assembles the wizard's parts on the stack for a single run, each built before the part that
 * takes it and destroyed after it.
 */
#include "ui/setup_wizard_window.h"

#include "ui/wlan_wizard_service.h"
#include "wlan/wlan_api.h"

CQtWizardPages::CQtWizardPages(QWidget* owner) : welcome_(owner), networks_(owner), credentials_(owner), finish_(owner)
{}

void RunSetupWizard(QWidget* owner, CContentManager& content, IPrivilegedOperations& privileged)
{
    const CWlanApi wlan;
    CWlanWizardService service(wlan, privileged);
    CQtWizardPages pages(owner);
    CSetupWizard wizard(service, pages);
    wizard.Run(owner, content);
}
