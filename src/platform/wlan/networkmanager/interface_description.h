#pragma once
// How the networks page names an adapter: the hardware as the system knows
// it, with the interface name so that two identical adapters differ.
#include <string>

// "Vendor Product (wlp2s0)"; the interface name alone when the hardware is
// unknown. Either of vendor and product may be null.
std::string DescribeInterface(const char* vendor, const char* product, const std::string& interfaceName);
