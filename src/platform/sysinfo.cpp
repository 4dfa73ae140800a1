#include "platform/sysinfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace {

enum class NumberRead { kNone, kRead, kTooLarge };

// Reads the digits at `position` into `number` and moves past them.
NumberRead ReadNumber(std::string_view text, size_t& position, long& number)
{
    const size_t start = position;
    number = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        const int digit = text[position] - '0';
        // Tested before multiplying, since signed overflow is undefined. With a 64-bit long,
        // 922337203685477580 may still take the digit 7, giving LONG_MAX, but an 8 is too large.
        if (number > (LONG_MAX - digit) / 10)
            return NumberRead::kTooLarge;
        number = number * 10 + digit;
        ++position;
    }
    return position > start ? NumberRead::kRead : NumberRead::kNone;
}

}  // namespace

bool GetLocalIpAddress(std::string& address)
{
    char hostName[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the name fills the
    // rest.
    if (::gethostname(hostName, sizeof hostName - 1) != 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(hostName, nullptr, &hints, &results) != 0 || !results)
        return false;
    char dotted[INET_ADDRSTRLEN] = {};
    // The AF_INET hint limits the results to IPv4, which makes this cast valid; only the first
    // entry is used.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    const bool found = ::inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof dotted) != nullptr;
    ::freeaddrinfo(results);
    if (found)
        address = dotted;
    return found;
}

bool VersionTextFromRelease(std::string_view release, std::string& text)
{
    long numbers[3] = {0, 0, 0};
    size_t position = 0;
    if (ReadNumber(release, position, numbers[0]) != NumberRead::kRead)
        return false;
    // Minor and patch follow after dots; the first missing one ends the list.
    for (int i = 1; i < 3 && position < release.size() && release[position] == '.'; ++i) {
        ++position;
        const NumberRead read = ReadNumber(release, position, numbers[i]);
        if (read == NumberRead::kTooLarge)
            return false;
        if (read == NumberRead::kNone)
            break;
    }
    char buffer[255];
    const int length = std::snprintf(buffer, sizeof buffer, "%d-%ld-%ld.%ld.%ld-%d.%d", 1, 2L, numbers[0], numbers[1],
                                     numbers[2], 0, 0);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    text.assign(buffer, static_cast<size_t>(length));
    return true;
}

bool GetVersionText(std::string& text)
{
    utsname names{};
    if (::uname(&names) != 0)
        return false;
    return VersionTextFromRelease(names.release, text);
}
