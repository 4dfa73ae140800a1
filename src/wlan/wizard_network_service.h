#pragma once
// What the setup wizard asks of the WLAN service. The program answers with
// its WLAN binding; the wizard's logic needs no provider.
#include <string>
#include <vector>

#include "wlan/wlan_interface_record.h"

class IWizardNetworkService {
public:
    virtual ~IWizardNetworkService() = default;
    // False when the service is missing or does not answer.
    virtual bool IsAvailable() = 0;
    // Appends the adapters in the service's order; false when they cannot
    // be listed.
    virtual bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records) = 0;
    // The stored user name, to start the credentials page with; the stored
    // password is never handed out. False when nothing is stored.
    virtual bool GetStoredUser(std::u16string& user) = 0;
    // Stores the credentials, then installs the secure network on the
    // adapter; false when any step failed.
    virtual bool ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                        const std::u16string& password) = 0;
};
