#pragma once
// What the session reports about this computer.
#include <string>
#include <string_view>

// The dotted IPv4 address of the host name's first IPv4 entry
// (gethostname, then getaddrinfo with AF_INET and SOCK_STREAM). On false the
// output is left as it was.
bool GetLocalIpAddress(std::string& address);

// The version text "%d-%ld-%ld.%ld.%ld-%d.%d" filled from uname: product
// type 1, platform id 2, the kernel's major, minor and patch numbers, then
// 0.0 ("1-2-6.1.0-0.0"). False when the version cannot be read.
bool GetVersionText(std::string& text);

// The version text for a kernel release such as "6.1.0-18-amd64": its
// leading major.minor.patch numbers, missing ones 0 ("5.10" gives 5.10.0).
// False when the release does not begin with a number or a number is too
// large.
bool VersionTextFromRelease(std::string_view release, std::string& text);
