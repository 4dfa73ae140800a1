#include "wlan/setup_wizard.h"

#include "app/message_box.h"
#include "base/string_table.h"
#include "platform/protect_memory.h"

namespace {

void ShowWizardMessage(void* owner, int textId)
{
    ShowResourceMessage(owner, IDS_EQA_WIZARD, textId, MB_OK);
}

}  // namespace

CSetupWizard::CSetupWizard(IWizardNetworkService& service, IWizardPages& pages) : service_(service), pages_(pages)
{
    networksPage_.SetRecords(&records_);
}

CSetupWizard::~CSetupWizard()
{
    WipeTexts();
}

void CSetupWizard::Run(void* owner, CContentManager& content)
{
    WipeTexts();
    userRead_ = false;
    networksPage_.SetSelectedIndex(0);
    NextPage page = WizardPage::Welcome;
    while (page) {
        switch (*page) {
        case WizardPage::Welcome: page = RunWelcome(owner); break;
        case WizardPage::Networks: page = RunNetworks(); break;
        case WizardPage::Credentials: page = RunCredentials(owner, content); break;
        case WizardPage::Finish: page = RunFinish(owner); break;
        }
    }
    WipeTexts();
}

CSetupWizard::NextPage CSetupWizard::RunWelcome(void* owner)
{
    records_.clear();
    bool serviceReached = false;
    bool listed = false;
    // The credentials page starts from the stored user name, read once.
    const WizardPageResult result = pages_.ShowWelcome([&] {
        if (!userRead_)
            service_.GetStoredUser(user_);
        userRead_ = true;
        listed = service_.EnumerateInterfaces(records_, serviceReached);
    });
    if (result != WizardPageResult::Ok)
        return std::nullopt;
    if (!serviceReached) {
        ShowWizardMessage(owner, IDS_WZC_NOT_RUNNING);
        return std::nullopt;
    }
    // An empty list is no adapter to set up either.
    if (!listed || records_.empty()) {
        ShowWizardMessage(owner, IDS_NO_VALID_CONNECTION);
        return std::nullopt;
    }
    if (records_.size() == 1) {
        interfaceGuid_ = records_.front().guid;
        return WizardPage::Credentials;
    }
    return WizardPage::Networks;
}

CSetupWizard::NextPage CSetupWizard::RunNetworks()
{
    networksPage_.Open();
    switch (pages_.ShowNetworks(networksPage_)) {
    case WizardPageResult::Ok: {
        const int index = networksPage_.SelectedIndex();
        if (index < 0 || static_cast<size_t>(index) >= records_.size())
            return WizardPage::Networks;
        interfaceGuid_ = records_[static_cast<size_t>(index)].guid;
        return WizardPage::Credentials;
    }
    case WizardPageResult::Back: return WizardPage::Welcome;
    case WizardPageResult::Cancel: break;
    }
    return std::nullopt;
}

CSetupWizard::NextPage CSetupWizard::RunCredentials(void* owner, CContentManager& content)
{
    credentialsPage_.Open(content, user_, password_);
    switch (pages_.ShowCredentials(credentialsPage_)) {
    case WizardPageResult::Ok:
        credentialsPage_.CopyTextsTo(user_, password_);
        if (!user_.empty() && !password_.empty())
            return WizardPage::Finish;
        ShowWizardMessage(owner, IDS_EMPTY_CREDENTIALS);
        return WizardPage::Credentials;
    case WizardPageResult::Back: return records_.size() > 1 ? WizardPage::Networks : WizardPage::Welcome;
    case WizardPageResult::Cancel: break;
    }
    return std::nullopt;
}

CSetupWizard::NextPage CSetupWizard::RunFinish(void* owner)
{
    HelperReply provisioned = HelperReply::Failed;
    switch (
        pages_.ShowFinish([&] { provisioned = service_.ProvisionSecureNetwork(interfaceGuid_, user_, password_); })) {
    case WizardPageResult::Ok:
        switch (provisioned) {
        case HelperReply::Done: ShowWizardMessage(owner, IDS_EQA_SETUP_SUCCESS); return std::nullopt;
        // Not the adapter's fault: the user closed the administrator's dialog.
        case HelperReply::AuthorizationCancelled: ShowWizardMessage(owner, IDS_ADMIN_PERMISSION_NOT_GIVEN); break;
        default: ShowWizardMessage(owner, IDS_EQA_SETUP_FAILED); break;
        }
        return WizardPage::Finish;
    case WizardPageResult::Back: return WizardPage::Credentials;
    case WizardPageResult::Cancel: break;
    }
    return std::nullopt;
}

void CSetupWizard::WipeTexts()
{
    WipeString(user_);
    WipeString(password_);
    credentialsPage_.WipeTexts();
}
