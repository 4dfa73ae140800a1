#pragma once
// The privileged operations done in this process: the helper's own work,
// over its configuration, the machine store and the WLAN service. Calls may
// come from several threads at once; no lock is held across the network:
// log-ins hold it only while they read the configuration and the
// credentials, downloads only while they plan and while they install.
#include <mutex>

#include "privileged/privileged_operations.h"

class CContentManager;
class CWlanApi;
class IClock;

class CLocalOperations : public IPrivilegedOperations {
public:
    // clock serves the waits of the list update.
    CLocalOperations(CContentManager& content, CWlanApi& wlan, IClock& clock);

    HelperReply InstallDashboard() override;
    bool UpdateDashboard() override;
    bool SaveConfig() override;
    int64_t UpdateHotspotList() override;
    bool WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp) override;
    bool GetStoredUser(std::u16string& user) override;
    LoginAnswer LogIn(const std::u16string& apMac, const StopFlag& stop) override;
    LoginAnswer LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop) override;
    // For a caller of this process's own user.
    bool ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                const std::u16string& password) override;
    // The secure network private to that local account; false without one,
    // so that no other user can ever read the identity.
    bool ProvisionSecureNetworkFor(const std::string& account, const InterfaceGuid& guid,
                                   const std::u16string& user, const std::u16string& password);
    bool RemoveSecureNetwork() override;

private:
    CContentManager& content_;
    CWlanApi& wlan_;
    IClock& clock_;
    std::mutex mutex_;
};
