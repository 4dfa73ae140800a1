#include "base/read_small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ReadSmallOpenFile(fd, limit, content);
    ::close(fd);
    return read;
}

bool ReadSmallOpenFile(int fd, std::size_t limit, std::string& content)
{
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= limit;
    // Room for the size found and one byte more, grown while the file grows
    // meanwhile: allocating the limit for every read would cost far more
    // than reading the file. One byte more than the limit tells a file that
    // grew past it.
    std::string bytes(ok ? static_cast<std::size_t>(info.st_size) + 1 : 0, '\0');
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        done += static_cast<std::size_t>(count);
        if (done == bytes.size() && bytes.size() <= limit)
            bytes.resize(std::min(2 * bytes.size(), limit + 1));
    }
    if (!ok || done > limit)
        return false;
    bytes.resize(done);
    content.swap(bytes);
    return true;
}
