#pragma once
// The window program's way to the root helper: each operation is one call
// on the system bus, which starts the helper when it is not running. A
// helper that cannot be reached, refuses or does not answer in time makes
// the operation fail as the operation itself would.
#include <memory>

#include "privileged/privileged_operations.h"

typedef struct _GVariant GVariant;

class CHelperClient : public IPrivilegedOperations {
public:
    // Each call blocks its caller: the window makes them from its work's
    // threads, or while it shows no window.
    CHelperClient();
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
    HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                       const std::u16string& password) override;
    HelperReply RemoveSecureNetwork() override;

private:
    class Connection;
    // A call on the secure network, and how it ended.
    HelperReply SecureNetworkReply(const char* method, GVariant* parameters);

    std::unique_ptr<Connection> connection_;
};
