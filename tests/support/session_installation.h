#pragma once
// A test installation whose session can go online for real: the service
// simulator started beside it, the configuration and settings pointing at
// it, the simulated wireless network connected to "Davidudi" and, when
// asked, the demo user's credentials in a machine store inside the folder.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/wlan/simulator/simulator_state.h"
#include "support/installation.h"
#include "support/service_simulator.h"

inline constexpr char kSessionUser[] = "demo@nuvella.example";
inline constexpr char kSessionPassword[] = "demo";
inline constexpr char kSessionToken[] = "SIM-TOKEN-0001";
inline constexpr char kSessionBssid[] = "00:1A:2B:3C:4D:5E";

// The network the simulated adapter is connected to.
struct SimulatedNetwork {
    std::string ssid = "Davidudi";
    std::array<std::uint8_t, 6> bssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
};

struct SessionSetup {
    bool connected = true;
    bool credentials = true;
    // The operator's single sign-on template; none: the simulator's
    // automatic log-in (LoginTemplate("/sso/login")).
    std::optional<std::string> ssoTemplate = std::nullopt;
    std::string operatorId = "nuvella";
    // The password stored and the simulator's portal accepts.
    std::string password = kSessionPassword;
};

class SessionInstallation {
public:
    // The programs: the service simulator and the simulated WLAN provider.
    SessionInstallation(std::string simulatorProgram, std::string wlanProvider)
        : simulatorProgram_(std::move(simulatorProgram)), wlanProvider_(std::move(wlanProvider))
    {}

    // Starts the simulator and lays out the installation; false (with a
    // reason in `error`) when something could not be made.
    bool Build(const SessionSetup& setup, std::string& error);
    // Stops the simulator and removes the installation.
    void Clear();

    // "https://localhost:<port>" + path + "|user=<%USER%>&pwd=<%PWD%>&apmac=<%APMAC%>";
    // the installed dashboard's html/links.htm holds the one to "/sso/link".
    std::string LoginTemplate(const std::string& path) const;
    // Points the single sign-on, the dashboard store and the hotspot list
    // at the simulator's plain http server, as an unsafe configuration
    // would, and seals the installation again.
    void ConfigureOverPlainHttp();
    // Connects the simulated adapter to the network, or disconnects it.
    void SetNetwork(const std::optional<SimulatedNetwork>& network);

    ServiceSimulator simulator;
    std::unique_ptr<TestInstallation> installation;

private:
    static SimulatedInterface Wlan0(const std::optional<SimulatedNetwork>& network);

    std::string simulatorProgram_;
    std::string wlanProvider_;
};
