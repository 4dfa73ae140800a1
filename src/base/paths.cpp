/*
 * Derives the program's locations from a single path, the one set for tests or else the target of
 * /proc/self/exe. GetModuleFolder cuts off the file name, and the other folder and URL functions
 * build on its result. FileExists stands apart and takes any path.
 */
#include "base/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/text.h"

namespace {

std::u16string& ExePathOverride()
{
    static std::u16string path;
    return path;
}

}  // namespace

void SetExePathForTesting(std::u16string programFile)
{
    ExePathOverride() = std::move(programFile);
}

std::u16string GetExePath()
{
    if (!ExePathOverride().empty())
        return ExePathOverride();
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A link that cannot be read gives an empty path, which GetModuleFolder passes on as an empty
    // folder.
    return error ? std::u16string() : FromUtf8(path.string());
}

std::u16string GetModuleFolder()
{
    std::u16string path = GetExePath();
    const auto slash = path.rfind(u'/');
    // The slash goes too: "/opt/app/prog" gives "/opt/app", and "/prog" gives an empty string, to
    // which "/data" can still be appended.
    if (slash != std::u16string::npos)
        path.resize(slash);
    return path;
}

void GetExeFolder(std::u16string& folder)
{
    folder = GetModuleFolder();
}

std::u16string GetExeFolder()
{
    return GetModuleFolder();
}

std::u16string MakeFileUrlBesideExe(std::u16string_view relativePath)
{
    std::u16string url = u"file://" + GetModuleFolder();
    url += u'/';
    url += relativePath;
    return url;
}

bool FileExists(std::u16string_view path)
{
    // Non-blocking, so that a named pipe standing at the path cannot stall.
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asks the descriptor, not the path, so the answer is about the very file that was opened.
    // Anything but a folder counts, a pipe or device included.
    const bool isFile = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return isFile;
}
