#pragma once
// The information page: the dashboard's template filled with the connected
// network's name and the host's address, rewritten at every Online step.
#include <cstddef>
#include <string>

#include "wlan/wlan_connection_info.h"

// Below the program folder.
inline constexpr char16_t kInfoTemplatePath[] = u"/dashboard/template/info.htm";
inline constexpr char16_t kInfoPagePath[] = u"/dashboard/html/info.htm";
// A larger template is taken as unreadable.
inline constexpr std::size_t kInfoTemplateLimit = 1024 * 1024;

// Fills "<%SSID%>" with the network name (ANSI code page, at most 255 bytes,
// written as HTML text) and "<%IP%>" with GetLocalIpAddress, which also goes
// into localIp. Then stores the dashboard digest, since the page lies inside
// the dashboard. Without a readable template, or when the page cannot be
// written, the earlier page and digest stay.
void WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp);
