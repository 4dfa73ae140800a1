#include "platform/private_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "platform/file_descriptor.h"
#include "platform/whole_file.h"

namespace {

constexpr std::string_view kSuffix = ".tmp";

std::string DataFolder()
{
    return ToUtf8(GetExeFolder() + u"/data");
}

}  // namespace

std::u16string CreatePrivateDataFile(std::u16string_view kind)
{
    const std::string pattern = DataFolder() + "/" + ToUtf8(std::u16string(kind)) + "-XXXXXX" + std::string(kSuffix);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file exclusively with mode 0600.
    const int fd = mkstemps(name.data(), static_cast<int>(kSuffix.size()));
    if (fd < 0)
        return {};
    close(fd);
    return FromUtf8(name.data());
}

void SweepPrivateDataFiles(std::u16string_view kind)
{
    const std::string prefix = ToUtf8(std::u16string(kind)) + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 + kSuffix.size() && name.starts_with(prefix) && name.ends_with(kSuffix))
            std::filesystem::remove(entry.path(), error);
    }
}

CPrivateDownload::~CPrivateDownload()
{
    if (!path_.empty())
        unlink(ToUtf8(path_).c_str());
}

bool CPrivateDownload::InstallAs(const std::u16string& target, mode_t mode)
{
    const std::string from = ToUtf8(path_);
    const Fd file(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    const bool installed = file.Get() >= 0 && fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
                           fchmod(file.Get(), mode) == 0 && fsync(file.Get()) == 0 &&
                           RenameDurably(from, ToUtf8(target));
    if (!installed)
        unlink(from.c_str());
    path_.clear();
    return installed;
}
