#include "content/zip_extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "content/folder_ops.h"
#include "platform/codepage.h"
#include "platform/file_descriptor.h"
#include "platform/write_all.h"

namespace {

constexpr size_t kPieceSize = 4096;

bool IsLinkEntry(const unz_file_info& info)
{
    // Archivers on Unix keep the file mode in the high half of the external
    // attributes.
    const unsigned long mode = (info.external_fa >> 16) & 0xFFFF;
    return (mode & S_IFMT) == S_IFLNK;
}

// Opens each folder of the pieces below rootFd, creating missing ones, and
// never through a link. -1 when a piece is not a real folder.
int OpenFolderChain(int rootFd, const std::vector<std::string>& pieces)
{
    Fd current(::dup(rootFd));
    for (const auto& piece : pieces) {
        if (current.Get() < 0)
            return -1;
        ::mkdirat(current.Get(), piece.c_str(), 0755);  // an existing folder is fine
        current.Reset(::openat(current.Get(), piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current.Release();
}

// Writes one entry below rootFd. False only when its data cannot be read or
// written completely; a target that cannot be made is skipped.
bool ExtractEntry(unzFile zip, int rootFd, std::u16string name, const unz_file_info& info, bool overwrite,
                  bool& dataRead)
{
    ReplaceAll(name, u"\\", u"/");
    const bool isFolder = name.back() == u'/';
    std::vector<std::string> pieces;
    for (const auto& piece : SplitAtChar(name, u'/'))
        if (!piece.empty())
            pieces.push_back(ToUtf8(piece));
    if (pieces.empty())
        return true;

    std::string leaf;
    if (!isFolder) {
        leaf = pieces.back();
        pieces.pop_back();
    }
    Fd parent(OpenFolderChain(rootFd, pieces));
    if (isFolder || parent.Get() < 0)
        return true;

    struct stat target {};
    if (!overwrite && ::fstatat(parent.Get(), leaf.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(target.st_mode))
        return true;
    // O_NOFOLLOW: a link standing at the target is never written through.
    Fd file(
        ::openat(parent.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (file.Get() < 0 || ::fstat(file.Get(), &target) != 0 || !S_ISREG(target.st_mode))
        return true;

    dataRead = true;
    char piece[kPieceSize];
    unsigned long total = 0;
    for (;;) {
        const int got = unzReadCurrentFile(zip, piece, sizeof piece);
        if (got < 0)
            return false;
        if (got == 0)
            return total == info.uncompressed_size;  // a stream that ends early is damaged
        total += static_cast<unsigned long>(got);
        // More data than the entry declares is a damaged or hostile package.
        if (total > info.uncompressed_size || !WriteAll(file.Get(), piece, static_cast<size_t>(got)))
            return false;
    }
}

// Within the limits by what the archive's directory declares; each entry
// is then held to its declared size while it is written.
bool WithinLimits(unzFile zip)
{
    uint64_t entries = 0;
    uint64_t unpacked = 0;
    int step = unzGoToFirstFile(zip);
    for (; step == UNZ_OK; step = unzGoToNextFile(zip)) {
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxZipEntryNameBytes)
            return false;
        std::string rawName(info.size_filename, '\0');
        if (unzGetCurrentFileInfo(zip, &info, rawName.data(), info.size_filename, nullptr, 0, nullptr, 0) != UNZ_OK ||
            !IsBoundedEntryName(rawName))
            return false;
        unpacked += info.uncompressed_size;
        if (++entries > kMaxZipEntries || unpacked > kMaxZipUnpackedBytes)
            return false;
    }
    return step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

bool IsSafeEntryName(std::u16string_view name)
{
    if (name.empty() || name.front() == u'/' || name.front() == u'\\')
        return false;
    if (name.size() >= 2 && name[1] == u':')
        return false;
    if (name.find(u'\0') != std::u16string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsBoundedEntryName(std::string_view rawName)
{
    if (rawName.size() > kMaxZipEntryNameBytes)
        return false;
    size_t depth = 0;
    bool inPiece = false;
    for (const char c : rawName) {
        const bool separator = c == '/' || c == '\\';
        if (!separator && !inPiece)
            ++depth;
        inPiece = !separator;
    }
    return depth <= kMaxZipEntryDepth;
}

CZipExtractor::~CZipExtractor()
{
    if (archive_)
        unzClose(static_cast<unzFile>(archive_));
}

bool CZipExtractor::Open(const std::u16string& path)
{
    if (!Close())
        return false;
    unzFile zip = unzOpen64(ToUtf8(path).c_str());
    if (!zip)
        return false;
    unz_global_info global{};
    unzGetGlobalInfo(zip, &global);
    archive_ = zip;
    return true;
}

bool CZipExtractor::ExtractAll(const std::u16string& destination, bool overwrite)
{
    unzFile zip = static_cast<unzFile>(archive_);
    if (!zip || !WithinLimits(zip) || unzGoToFirstFile(zip) != UNZ_OK)
        return false;

    std::u16string folder = destination;
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    CreateFolderPath(folder, true);
    const Fd root(::open(ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        return false;

    do {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        unz_file_info info{};
        std::string rawName;
        bool readable = unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (readable && info.size_filename > 0) {
            rawName.resize(info.size_filename);
            readable =
                unzGetCurrentFileInfo(zip, &info, rawName.data(), info.size_filename, nullptr, 0, nullptr, 0) == UNZ_OK;
        }
        if (!readable) {
            unzCloseCurrentFile(zip);
            return false;
        }

        const std::u16string name = FromAnsi(rawName);
        bool dataRead = false;
        bool written = true;
        if (IsSafeEntryName(name) && !IsLinkEntry(info))
            written = ExtractEntry(zip, root.Get(), name, info, overwrite, dataRead);
        // A checksum error shows only when the entry is closed after its
        // data was read in full; a damaged package must not count as applied.
        const int closed = unzCloseCurrentFile(zip);
        if (!written || (dataRead && closed != UNZ_OK))
            return false;
    } while (unzGoToNextFile(zip) == UNZ_OK);
    return true;
}

bool CZipExtractor::Close()
{
    if (!archive_)
        return true;
    if (unzClose(static_cast<unzFile>(archive_)) != UNZ_OK)
        return false;
    archive_ = nullptr;
    return true;
}
