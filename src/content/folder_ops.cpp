#include "content/folder_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"

namespace {

// Deletes the folder name below parentFd without leaving it through a link:
// every step opens relative to a folder already open, never by path.
bool DeleteTreeAt(int parentFd, const std::string& name)
{
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return false;
        }
        std::vector<std::string> files;
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string child = entry->d_name;
            if (child == "." || child == "..")
                continue;
            struct stat info {};
            const bool isFolder =
                ::fstatat(fd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            (isFolder ? folders : files).push_back(child);
        }
        bool ok = true;
        for (size_t i = 0; ok && i < files.size(); ++i)
            ok = ::unlinkat(fd, files[i].c_str(), 0) == 0;
        for (size_t i = 0; ok && i < folders.size(); ++i)
            ok = DeleteTreeAt(fd, folders[i]);
        ::closedir(dir);
        if (!ok)
            return false;
    }
    // A folder that cannot be listed is taken as empty.
    return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool DeleteFolderTree(const std::u16string& path)
{
    std::string bytes = ToUtf8(path);
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    const auto slash = bytes.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes.substr(0, slash);
    const std::string name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;

    struct stat info {};
    if (::lstat(bytes.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return S_ISLNK(info.st_mode) && ::unlink(bytes.c_str()) == 0;  // a link is removed, not followed

    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const bool removed = DeleteTreeAt(parentFd, name);
    ::close(parentFd);
    return removed;
}

bool CreateFolderPath(const std::u16string& path, bool isFolder)
{
    std::vector<std::u16string> pieces = SplitAtChar(path, u'/');
    // An absolute path starts at the root, which plays the part of a drive.
    if (!path.empty() && path.front() == u'/')
        pieces.insert(pieces.begin(), std::u16string());
    if (pieces.size() < 2)
        return true;
    if (!isFolder)
        pieces.pop_back();

    std::u16string current = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty())
            return false;
        current += u'/';
        current += pieces[i];
        if (!FileExists(current))
            ::mkdir(ToUtf8(current).c_str(), 0755);  // an existing folder is fine
    }
    return true;
}
