#pragma once
// The setup wizard's view of the WLAN service: the program's WLAN binding
// for what it reads, the root helper for the stored user name and for
// provisioning. Either may be slow to answer: the wizard's pages call them
// beside the event loop, under a busy cursor.
#include "wlan/wizard_network_service.h"

class CWlanApi;
class IPrivilegedOperations;

class CWlanWizardService : public IWizardNetworkService {
public:
    // Both belong to the caller and outlive the service.
    CWlanWizardService(const CWlanApi& wlan, IPrivilegedOperations& privileged) : wlan_(wlan), privileged_(privileged)
    {}

    bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records, bool& serviceReached) override;
    bool GetStoredUser(std::u16string& user) override;
    HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                       const std::u16string& password) override;

private:
    const CWlanApi& wlan_;
    IPrivilegedOperations& privileged_;
};
