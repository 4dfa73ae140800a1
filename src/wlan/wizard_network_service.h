#pragma once
// What the setup wizard asks of the WLAN service. The program answers with
// its WLAN binding; the wizard's logic needs no provider.
#include <string>
#include <vector>

#include "privileged/privileged_operations.h"
#include "wlan/wlan_interface_record.h"

class IWizardNetworkService {
public:
    virtual ~IWizardNetworkService() = default;
    // Appends the adapters in the service's order; false when they cannot
    // be listed. serviceReached is false when the service is missing or
    // does not answer. One operation, so a hung service costs one bound.
    virtual bool EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records, bool& serviceReached) = 0;
    // The stored user name, to start the credentials page with; the stored
    // password is never handed out. False when nothing is stored.
    virtual bool GetStoredUser(std::u16string& user) = 0;
    // Stores the credentials, then installs the secure network on the
    // adapter; Done, or how it failed.
    virtual HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                               const std::u16string& password) = 0;
};
