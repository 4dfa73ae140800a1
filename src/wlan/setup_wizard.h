#pragma once
// The EQA setup wizard: four modal pages shown one after another (welcome,
// adapter choice, credentials, finish) by a small state machine, ending in
// the secure network being provisioned on the chosen adapter. The pages and
// the WLAN service come from outside, so the logic runs without Qt.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wlan/credentials_page.h"
#include "wlan/networks_page.h"
#include "wlan/wizard_network_service.h"

class CContentManager;

enum class WizardPage { Welcome, Networks, Credentials, Finish };

// How a page ended: "Next >"/"Finish", Cancel or the close box, "< Back".
enum class WizardPageResult { Ok, Cancel, Back };

// What the welcome page's "Next >" and the finish page's "Finish" start:
// the WLAN service's answer. It runs off the window's thread; the page
// shows that it works meanwhile, takes no second click, and ends with Ok
// once it has returned.
using WizardPageWork = std::function<void()>;

// Shows the pages modally (dialogs 134, 137, 135, 136). The networks and
// credentials pages show their model as it stands when they open (filling
// their own controls is no user event) and pass the user's changes to it.
// "Next >" on the networks page calls its Next(); on the credentials page
// the edit controls' texts reach SetUserName/SetPassword before it ends.
class IWizardPages {
public:
    virtual ~IWizardPages() = default;
    virtual WizardPageResult ShowWelcome(const WizardPageWork& onNext) = 0;
    virtual WizardPageResult ShowNetworks(CNetworksPage& page) = 0;
    virtual WizardPageResult ShowCredentials(CCredentialsPage& page) = 0;
    virtual WizardPageResult ShowFinish(const WizardPageWork& onFinish) = 0;
};

class CSetupWizard {
public:
    CSetupWizard(IWizardNetworkService& service, IWizardPages& pages);
    ~CSetupWizard();
    CSetupWizard(const CSetupWizard&) = delete;
    CSetupWizard& operator=(const CSetupWizard&) = delete;

    // Runs until the user cancels or a final message was shown; the
    // messages (caption "EQA Wizard") belong to owner. The user name and
    // password start from the credential store and are cleared at the end.
    void Run(void* owner, CContentManager& content);

private:
    // Each shows its page and returns the page to show next, none when the
    // wizard ends.
    using NextPage = std::optional<WizardPage>;
    NextPage RunWelcome(void* owner);
    NextPage RunNetworks();
    NextPage RunCredentials(void* owner, CContentManager& content);
    NextPage RunFinish(void* owner);
    void WipeTexts();

    IWizardNetworkService& service_;
    // The stored user name has been read, on the first "Next >".
    bool userRead_ = false;
    IWizardPages& pages_;
    std::u16string user_;
    std::u16string password_;
    InterfaceGuid interfaceGuid_{};
    std::vector<WlanInterfaceRecord> records_;
    CNetworksPage networksPage_;
    CCredentialsPage credentialsPage_;
};
