#include "ui/wlan_wizard_service.h"

#include <QApplication>

#include "bus/privileged_operations.h"
#include "wlan/wlan_api.h"

namespace {

// The wait cursor for as long as the object lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

bool CWlanWizardService::IsAvailable()
{
    const BusyCursor busy;
    return wlan_.IsAvailable();
}

bool CWlanWizardService::EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records)
{
    const BusyCursor busy;
    return wlan_.EnumerateInterfaces(records);
}

bool CWlanWizardService::GetStoredUser(std::u16string& user)
{
    const BusyCursor busy;
    return privileged_.GetStoredUser(user);
}

bool CWlanWizardService::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                                const std::u16string& password)
{
    const BusyCursor busy;
    return privileged_.ProvisionSecureNetwork(guid, user, password);
}
