#include "ui/wlan_wizard_service.h"

#include <QApplication>

#include "app/paused_call.h"
#include "privileged/privileged_operations.h"
#include "ui/painting_clock.h"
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

// The binding's reads run on a worker while the window paints, as the
// helper's calls do.
template <typename Work>
bool WhilePainting(Work work)
{
    return RunWhilePausing(std::move(work), [] { PaintWithoutInput(kHelperWaitSliceMs); });
}

}  // namespace

bool CWlanWizardService::EnumerateInterfaces(std::vector<WlanInterfaceRecord>& records, bool& serviceReached)
{
    const BusyCursor busy;
    return WhilePainting([&] { return wlan_.EnumerateInterfaces(records, &serviceReached); });
}

bool CWlanWizardService::GetStoredUser(std::u16string& user)
{
    const BusyCursor busy;
    return privileged_.GetStoredUser(user);
}

HelperReply CWlanWizardService::ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                                       const std::u16string& password)
{
    const BusyCursor busy;
    return privileged_.ProvisionSecureNetwork(guid, user, password);
}
