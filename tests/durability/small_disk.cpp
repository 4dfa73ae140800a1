/*
 * Mounts a tmpfs of a given size over a temporary folder and points TMPDIR at it, so that
 * temporary files made through that variable lie on the small disk. A failed mount leaves its
 * reason in unavailable_, and the destructor then has nothing to undo. Fill and Release share one
 * filler file that takes up the free space and gives it back.
 */
#include "small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr char kFiller[] = "filler";

}  // namespace

SmallDisk::SmallDisk(std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", mountPoint_.Path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
        unavailable_ = std::string("this user may not mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    if (const char* tmpdir = std::getenv("TMPDIR")) {
        hadTmpdir_ = true;
        // Copied before setenv below, which may invalidate the pointer from getenv.
        previousTmpdir_ = tmpdir;
    }
    ::setenv("TMPDIR", mountPoint_.Path().c_str(), 1);
}

SmallDisk::~SmallDisk()
{
    if (!unavailable_.empty())
        return;
    if (hadTmpdir_)
        ::setenv("TMPDIR", previousTmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ::umount2(mountPoint_.Path().c_str(), MNT_DETACH);
}

void SmallDisk::Fill(std::size_t leave)
{
    struct statvfs info {};
    if (::statvfs(mountPoint_.Path().c_str(), &info) != 0)
        return;
    // f_bavail counts blocks of f_frsize bytes: 10 blocks of 4096 are 40960 bytes, and with leave
    // at 4096 the filler grows by 36864.
    const std::size_t available = std::size_t(info.f_bavail) * info.f_frsize;
    if (available <= leave)
        return;
    // Appending suits repeated calls, as the space measured above already excludes the filler.
    std::ofstream filler(mountPoint_.Path() / kFiller, std::ios::binary | std::ios::app);
    const std::string block(available - leave, 'f');
    filler.write(block.data(), std::streamsize(block.size()));
}

void SmallDisk::Release()
{
    std::error_code error;
    std::filesystem::remove(mountPoint_.Path() / kFiller, error);
}
