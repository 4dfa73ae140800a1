#pragma once
// The setup wizard's view of the WLAN service: the program's WLAN binding,
// with the loaded configuration for provisioning. The service may be slow
// to answer, so the mouse shows a busy cursor while a call runs.
#include "wlan/wizard_network_service.h"

class CContentManager;
class CWlanApi;

class CWlanWizardService : public IWizardNetworkService {
public:
    // Both belong to the caller and outlive the service.
    CWlanWizardService(const CWlanApi& wlan, const CContentManager& content) : wlan_(wlan), content_(content) {}

    bool IsAvailable() override;
    bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records) override;
    bool ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                const std::u16string& password) override;

private:
    const CWlanApi& wlan_;
    const CContentManager& content_;
};
