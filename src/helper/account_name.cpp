/*
 * Looks a user id up with the reentrant getpwuid_r; the name found points into the local buffer,
 * so it is copied into the returned string.
 */
#include "helper/account_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string AccountName(uid_t uid)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}
