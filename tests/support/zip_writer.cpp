#include "support/zip_writer.h"

#include <sys/stat.h>

#include <minizip/zip.h>

#include <stdexcept>

namespace {

// The high byte names the host system, 3 for Unix, and tells readers that the attributes hold a
// Unix mode; the low byte is format version 2.0.
constexpr unsigned long kMadeOnUnix = (3UL << 8) | 20;

unsigned long UnixMode(ZipEntry::Kind kind)
{
    switch (kind) {
    case ZipEntry::Kind::Folder: return S_IFDIR | 0755;
    case ZipEntry::Kind::Link: return S_IFLNK | 0777;
    case ZipEntry::Kind::File: break;
    }
    return S_IFREG | 0644;
}

}  // namespace

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path.string());
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date = {0, 0, 12, 1, 0, 2024};  // 1 January 2024 12:00
        info.external_fa = UnixMode(entry.kind) << 16;
        if (entry.kind == ZipEntry::Kind::Folder)
            info.external_fa |= 0x10;  // the DOS folder attribute as well
        const int method = entry.kind == ZipEntry::Kind::File ? Z_DEFLATED : 0;
        ok = zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                  kMadeOnUnix, 0) == ZIP_OK &&
             (entry.data.empty() ||
              zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK) &&
             zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK || !ok)
        throw std::runtime_error("cannot write " + path.string());
}
