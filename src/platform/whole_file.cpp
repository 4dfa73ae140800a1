#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/write_all.h"

namespace {

// A new file beside the target; its name ends in ".tmp" and a number, so it
// never matches a file the program reads.
int CreateSideFile(const std::filesystem::path& target, std::filesystem::path& side)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        side = target;
        side += ".tmp" + std::to_string(random());
        const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

void SyncFolder(const std::filesystem::path& folder)
{
    const Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

bool WriteFileWhole(const std::filesystem::path& file, std::string_view bytes, mode_t mode, WholeFileWrite how)
{
    std::filesystem::path side;
    const int fd = CreateSideFile(file, side);
    if (fd < 0)
        return false;
    // The mode is set explicitly: the creation mode is narrowed by the umask.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool replace = how == WholeFileWrite::kReplace;
    if (ok)
        ok = replace ? ::rename(side.c_str(), file.c_str()) == 0 : ::link(side.c_str(), file.c_str()) == 0;
    const int savedError = errno;
    if (!ok || !replace)
        ::unlink(side.c_str());
    if (ok)
        SyncFolder(file.parent_path());
    errno = savedError;
    return ok;
}

bool RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SyncFolder(to.parent_path());
    return true;
}
