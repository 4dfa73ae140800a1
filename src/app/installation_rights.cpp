#include "app/installation_rights.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace {

bool CanChangeFolder(const std::filesystem::path& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The folder itself, or the nearest parent that exists, which is where a
// missing folder would be made.
std::filesystem::path NearestExisting(std::filesystem::path folder)
{
    std::error_code error;
    while (!std::filesystem::exists(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

}  // namespace

bool HasInstallationRights(const std::filesystem::path& folder, const std::filesystem::path& machineStore)
{
    return CanChangeFolder(folder) && CanChangeFolder(NearestExisting(folder / "data")) &&
           CanChangeFolder(NearestExisting(machineStore.lexically_normal()));
}
