#pragma once
// The simulator WLAN provider in a test installation: the built provider
// copied into the folder as libnvxwlan.so, and its state file written from
// (and read back into) a list of interfaces. The provider's path reaches a
// test program as its NVX_WLAN_SIMULATOR definition:
//
//   SimulatedInterface wlan0{"wlan0", "Simulated Wi-Fi adapter", wlan_interface_state_connected};
//   wlan0.ssid = "Davidudi";
//   wlan0.bssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
//   InstallSimulatedWlan(NVX_WLAN_SIMULATOR, installation.Path(), {wlan0});
#include <filesystem>
#include <vector>

#include "platform/wlan/simulator/simulator_state.h"

// Copies the provider into the folder (beside a library already loaded from
// there, never over it) and writes the state file.
void InstallSimulatedWlan(const std::filesystem::path& provider, const std::filesystem::path& folder,
                          const std::vector<SimulatedInterface>& interfaces);

// The state file in the folder.
std::filesystem::path SimulatedWlanStateFile(const std::filesystem::path& folder);
// Replaces the folder's state file.
void WriteSimulatedWlanState(const std::filesystem::path& folder, const std::vector<SimulatedInterface>& interfaces);
// The folder's state file as the provider sees it; throws std::runtime_error
// when the file is missing or damaged.
std::vector<SimulatedInterface> ReadSimulatedWlanState(const std::filesystem::path& folder);
