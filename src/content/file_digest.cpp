#include "content/file_digest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/text.h"

namespace {

constexpr size_t kPieceSize = 4096;

struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A folder entry: its UTF-16 name orders it, its bytes name it on disk.
using NamedEntry = std::pair<std::u16string, std::string>;

// Pairs compare by UTF-16 name first; the bytes only break ties between names that convert alike.
// The order ignores locale: "B" (0x42) comes before "a" (0x61).
void SortByCodeUnits(std::vector<NamedEntry>& entries)
{
    std::sort(entries.begin(), entries.end());
}

}  // namespace

CFileDigest::CFileDigest()
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
}

CFileDigest::~CFileDigest()
{
    EVP_MD_CTX_free(context_);
}

// May be called again: a digest still running is dropped. After a failure context_ is null, which
// AddFileBytes and Finish take as not started.
bool CFileDigest::Init(const char* algorithm)
{
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
    algorithm_ = EVP_get_digestbyname(algorithm);
    if (!algorithm_)
        return false;
    context_ = EVP_MD_CTX_new();
    if (!context_ || EVP_DigestInit_ex(context_, algorithm_, nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
        return false;
    }
    return true;
}

bool CFileDigest::AddFile(const std::u16string& path)
{
    return AddFileBytes(ToUtf8(path));
}

bool CFileDigest::AddFolder(const std::u16string& path)
{
    return AddFolderBytes(ToUtf8(path));
}

bool CFileDigest::AddFileBytes(const std::string& path)
{
    if (!context_)
        return false;
    // Non-blocking so that a named pipe cannot stall the check; only
    // regular files are digested.
    FdCloser file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    struct stat info {};
    // Checking the open descriptor, not the path, ensures that the file tested is the one read,
    // even if the path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;

    std::unique_ptr<EVP_MD_CTX, MdContextFree> fileContext(EVP_MD_CTX_new());
    if (!fileContext || EVP_DigestInit_ex(fileContext.get(), algorithm_, nullptr) != 1)
        return false;

    unsigned char piece[kPieceSize];
    uint64_t total = 0;
    bool firstRead = true;
    for (;;) {
        const ssize_t got = ::read(file.fd, piece, sizeof piece);
        if (got < 0) {
            if (firstRead)
                return false;
            break;  // a later failed read ends the file as if at its end
        }
        firstRead = false;
        if (got == 0)
            break;
        if (EVP_DigestUpdate(fileContext.get(), piece, static_cast<size_t>(got)) != 1)
            return false;
        total += static_cast<uint64_t>(got);
    }
    OPENSSL_cleanse(piece, sizeof piece);

    // Zero bytes also have a digest, so without this return an empty file would change the result.
    if (total == 0)
        return true;
    unsigned char fileDigest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(fileContext.get(), fileDigest, &size) != 1)
        return false;
    return EVP_DigestUpdate(context_, fileDigest, size) == 1;
}

bool CFileDigest::AddFolderBytes(const std::string& path)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir)
        return false;

    std::vector<NamedEntry> files;
    std::vector<NamedEntry> folders;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // A link is never followed as a folder, so a link loop cannot
        // recurse; it is taken as a file and digested only when it leads to
        // a regular file.
        struct stat info {};
        const bool isFolder =
            ::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        (isFolder ? folders : files).emplace_back(FromUtf8(name), name);
    }
    dir.reset();

    SortByCodeUnits(files);
    SortByCodeUnits(folders);
    for (const auto& file : files)
        if (!AddFileBytes(path + "/" + file.second))
            return false;
    for (const auto& folder : folders)
        if (!AddFolderBytes(path + "/" + folder.second))
            return false;
    return true;
}

// The return value is true on every path; a missing result shows as length 0 in the value, which
// is cleared first.
bool CFileDigest::Finish(DigestValue* value)
{
    if (value)
        value->Clear();
    if (!context_)
        return true;
    if (value) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_, digest, &size) == 1 && size <= DigestValue::kMaxSize) {
            std::copy_n(digest, size, value->bytes.begin());
            value->length = size;
        }
        OPENSSL_cleanse(digest, sizeof digest);
    }
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
    return true;
}
