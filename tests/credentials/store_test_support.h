#pragma once
// What the tests of the machine store look at: every file of a folder with
// its bytes and mode.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_folder.h"

struct FileState {
    std::string bytes;
    unsigned mode = 0;
    bool operator==(const FileState&) const = default;
};

inline unsigned ModeOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

inline std::map<std::string, FileState> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, FileState> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto relative = std::filesystem::relative(it->path(), folder).string();
        files[relative] = {it->is_regular_file() ? ReadWholeFile(it->path()) : std::string(), ModeOf(it->path())};
    }
    return files;
}
