#include "content/folder_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "platform/file_descriptor.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct FolderLevel {
    std::string name;
    dev_t device;
    ino_t inode;
};

bool Identify(int fd, const std::string& name, FolderLevel& level)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    level = {name, info.st_dev, info.st_ino};
    return true;
}

// Removes the files of the open folder and names one of its subfolders
// (empty when it has none). False when a file cannot be removed.
bool EmptyOfFiles(int folderFd, std::string& subfolder)
{
    subfolder.clear();
    DIR* dir = ::fdopendir(::dup(folderFd));
    if (!dir)
        return true;  // a folder that cannot be listed is taken as empty
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat info {};
        const bool isFolder =
            ::fstatat(folderFd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        if (!isFolder)
            files.push_back(child);
        else if (subfolder.empty())
            subfolder = child;
    }
    ::closedir(dir);
    for (const std::string& file : files)
        if (::unlinkat(folderFd, file.c_str(), 0) != 0)
            return false;
    return true;
}

// Deletes the folder name below parentFd without leaving it through a link:
// every step opens relative to a folder already open, never by path, and
// only the folder being emptied is open, so a tree of any depth goes
// without running out of descriptors or stack. The way back up is checked
// against the folders walked down.
bool DeleteTreeAt(int parentFd, const std::string& name)
{
    Fd current(::openat(parentFd, name.c_str(), kFolderFlags));
    std::vector<FolderLevel> walked(1);
    if (current.Get() < 0 || !Identify(current.Get(), name, walked.back()))
        return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
    for (;;) {
        std::string subfolder;
        if (!EmptyOfFiles(current.Get(), subfolder))
            return false;
        if (!subfolder.empty()) {
            Fd child(::openat(current.Get(), subfolder.c_str(), kFolderFlags));
            walked.emplace_back();
            if (child.Get() < 0 || !Identify(child.Get(), subfolder, walked.back()))
                return false;
            current.Reset(child.Release());
            continue;
        }
        if (walked.size() == 1)
            break;
        Fd up(::openat(current.Get(), "..", kFolderFlags));
        FolderLevel reached;
        const FolderLevel& expected = walked[walked.size() - 2];
        if (up.Get() < 0 || !Identify(up.Get(), expected.name, reached) || reached.device != expected.device ||
            reached.inode != expected.inode)
            return false;
        current.Reset(up.Release());
        if (::unlinkat(current.Get(), walked.back().name.c_str(), AT_REMOVEDIR) != 0)
            return false;
        walked.pop_back();
    }
    current.Reset();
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
