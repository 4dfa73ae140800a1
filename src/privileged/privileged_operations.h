#pragma once
// What the window program asks of the root helper: the writes in the
// installation folder and the machine store, the requests that carry the
// stored credentials, and the secure network. The helper runs them itself;
// the window reaches them over the system bus. The stored password never
// crosses this interface on its way out.
#include <atomic>
#include <cstdint>
#include <string>

#include "wlan/wlan_connection_info.h"
#include "wlan/wlan_interface_record.h"

// How a log-in ended; the numbers travel on the bus.
enum class LoginOutcome : uint32_t {
    // The portal accepted: the token, or the address to open, is given.
    Accepted = 0,
    // The portal refused with its code and message.
    ServerRefused = 1,
    // No answer in time, an answer that is not the expected document, a
    // request that could not start, or a helper that could not be asked.
    Failed = 2,
    // Nothing stored to log in with.
    NoCredentials = 3,
    // The link is no log-in link of a configured provider: nothing was sent.
    NotLoginLink = 4,
    // The request could not be made (no provider, a template without its
    // "|", an address that does not parse): nothing was sent.
    NotStarted = 5,
};

struct LoginAnswer {
    LoginOutcome outcome = LoginOutcome::Failed;
    std::u16string token;
    std::u16string redirect;
    std::u16string code;
    std::u16string message;
};

// How a call that must tell its failures apart ended; each failure but
// Failed and NotReached is an error name of the helper on the bus.
enum class HelperReply {
    Done,
    // The helper ran the operation, and it failed.
    Failed,
    // The helper could not be reached or did not answer.
    NotReached,
    // polkit refused the caller.
    NotAuthorized,
    // The administrator's dialog was closed without an answer.
    AuthorizationCancelled,
    // NetworkManager would not set up or remove the secure network.
    NetworkManagerRefused,
    // The service's server could not be reached.
    NetworkFailure,
    // The call's arguments were refused.
    InvalidArguments,
    // The helper has as many of the caller's calls as it takes.
    Busy,
};

// Set by the caller to give up a log-in it no longer waits for.
using StopFlag = std::atomic<bool>;

class IPrivilegedOperations {
public:
    virtual ~IPrivilegedOperations() = default;

    // Content of the installation folder.
    virtual HelperReply InstallDashboard() = 0;
    virtual bool UpdateDashboard() = 0;
    virtual bool SaveConfig() = 0;
    // The hotspot list update's result: the new stamp, 0 when the list is
    // the latest, -1 on failure.
    virtual int64_t UpdateHotspotList() = 0;
    // Writes the information page for the network; localIp receives the
    // address written into it, empty when none was found.
    virtual bool WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp) = 0;

    // The stored user name, false when no credentials are stored.
    virtual bool GetStoredUser(std::u16string& user) = 0;
    // The automatic log-in to the operator's portal with the stored
    // credentials, and a log-in from a link of the dashboard. Both may run
    // on a worker thread and end early once stop is set.
    virtual LoginAnswer LogIn(const std::u16string& apMac, const StopFlag& stop) = 0;
    virtual LoginAnswer LinkLogIn(const std::u16string& link, const std::u16string& apMac, const StopFlag& stop) = 0;

    // Stores the credentials and installs the secure network on the adapter.
    virtual HelperReply ProvisionSecureNetwork(const InterfaceGuid& guid, const std::u16string& user,
                                               const std::u16string& password) = 0;
    // Removes the secure network and the stored credentials.
    virtual HelperReply RemoveSecureNetwork() = 0;
};
