#pragma once
// The simulator provider's state as it stands in its state file
// (nvxwlan-simulator.state beside the provider; the format is described at
// the top of nvxwlan_simulator.cpp). Texts are UTF-8, as in the file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wlan/nvxwlan.h"

inline constexpr char kSimulatorStateFile[] = "nvxwlan-simulator.state";

struct SimulatedProfile {
    std::string name{};
    // The profile document as it was set.
    std::string xml{};
    // The EAP user document; empty while none is set.
    std::string eapUserData{};
    // The service refuses to delete it, as it does for a profile the caller
    // has no right to remove.
    bool undeletable = false;
};

struct SimulatedInterface {
    std::string name{};
    std::string description{};
    std::uint32_t state = wlan_interface_state_disconnected;
    // The current connection, present when the SSID is: its bytes as the
    // driver reports them (any count, so a test can play a broken driver)
    // and the access point's BSSID.
    std::optional<std::string> ssid{};
    std::array<std::uint8_t, 6> bssid{};
    std::vector<SimulatedProfile> profiles{};
};

// False for a damaged file; the output is then left as it was.
bool ParseSimulatorState(std::string_view text, std::vector<SimulatedInterface>& interfaces);
// The file for the state; throws std::out_of_range for an unknown
// interface state.
std::string FormatSimulatorState(const std::vector<SimulatedInterface>& interfaces);
