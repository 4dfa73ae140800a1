#pragma once
// The interface GUID a provider reports for a network interface: a name-based
// UUID (version 5) of the interface name, so the same interface keeps its
// GUID across calls, restarts and providers.
#include <array>
#include <cstdint>
#include <string_view>

using InterfaceGuid = std::array<std::uint8_t, 16>;

InterfaceGuid InterfaceGuidFromName(std::string_view interfaceName);
