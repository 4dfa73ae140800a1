#pragma once
// The window program's way to the root helper: each operation is one call
// on the system bus, which starts the helper when it is not running. A
// helper that cannot be reached, refuses or does not answer in time makes
// the operation fail as the operation itself would.
#include <functional>
#include <memory>
#include <thread>

#include "privileged/privileged_operations.h"

typedef struct _GVariant GVariant;

class CHelperClient : public IPrivilegedOperations {
public:
    // paint is run again and again while a call from the thread that made
    // the client waits, so that its window keeps painting; calls from other
    // threads (the window's work runs there) never run it.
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
    HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                       const std::u16string& password) override;
    HelperReply RemoveSecureNetwork() override;

private:
    class Connection;
    // paint on the thread that made the client, nothing elsewhere.
    const std::function<void()>& Pause() const;
    // A call on the secure network, and how it ended.
    HelperReply SecureNetworkReply(const char* method, GVariant* parameters);

    std::function<void()> paint_;
    std::thread::id owner_;
    std::unique_ptr<Connection> connection_;
};
