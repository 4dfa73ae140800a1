#pragma once
// The window program's way to the root helper: each operation is one call
// on the system bus, which starts the helper when it is not running. A
// helper that cannot be reached, refuses or does not answer in time makes
// the operation fail as the operation itself would.
#include <functional>
#include <memory>

#include "privileged/privileged_operations.h"

class CHelperClient : public IPrivilegedOperations {
public:
    // paint is run again and again while a call from the window's thread
    // waits, so that the window keeps painting; log-ins, which run on
    // worker threads, never run it.
    explicit CHelperClient(std::function<void()> paint);
    ~CHelperClient() override;
    CHelperClient(const CHelperClient&) = delete;
    CHelperClient& operator=(const CHelperClient&) = delete;

    HelperReply InstallDashboard() override;
    bool UpdateDashboard() override;
    bool SaveConfig() override;
    int64_t UpdateHotspotList() override;
    bool WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp) override;
    bool GetStoredUser(std::u16string& user) override;
    LoginAnswer LogIn(const std::u16string& apMac, const StopFlag& stop) override;
    LoginAnswer LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop) override;
    bool ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                const std::u16string& password) override;
    bool RemoveSecureNetwork() override;

private:
    class Connection;
    std::function<void()> paint_;
    std::unique_ptr<Connection> connection_;
};
