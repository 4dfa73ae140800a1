#pragma once
// Whether this process holds the rights the program needs: it rewrites files
// in its own folder and in the machine store, which only an administrator
// may change.
#include <filesystem>

// True when the process may create and replace files in the installation
// folder, its "data" folder and the machine store folder; a folder that is
// missing counts by the nearest folder above it that exists, where it would
// be made.
// Judged with the process's effective ids.
bool HasInstallationRights(const std::filesystem::path& folder, const std::filesystem::path& machineStore);
