#include "ui/wlan_wizard_service.h"

#include "privileged/privileged_operations.h"
#include "wlan/wlan_api.h"

bool CWlanWizardService::EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records, bool& serviceReached)
{
    return wlan_.EnumerateInterfaces(records, &serviceReached);
}

bool CWlanWizardService::GetStoredUser(std::u16string& user)
{
    return privileged_.GetStoredUser(user);
}

HelperReply CWlanWizardService::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                                       const std::u16string& password)
{
    return privileged_.ProvisionSecureNetwork(guid, user, password);
}
