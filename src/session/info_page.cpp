#include "session/info_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/paths.h"
#include "app/text.h"
#include "content/digest_checks.h"
#include "platform/codepage.h"
#include "platform/file_descriptor.h"
#include "platform/read_small_file.h"
#include "platform/sysinfo.h"
#include "platform/write_all.h"

namespace {

constexpr std::size_t kMaxSsidBytes = 255;

// The template's bytes up to its first zero byte.
bool ReadTemplate(const std::string& path, std::string& text)
{
    std::string content;
    if (!ReadSmallFile(path, kInfoTemplateLimit, content))
        return false;
    text = content.substr(0, content.find('\0'));
    return true;
}

void SyncFolder(const std::string& folder)
{
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

// Replaces the file whole: a side file created exclusively beside it (so no
// link is ever written through), flushed, then renamed over it.
bool ReplaceFile(const std::string& path, const std::string& content)
{
    std::string sideFile = path + ".XXXXXX";
    const int fd = ::mkostemp(sideFile.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(sideFile.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(sideFile.c_str());
        return false;
    }
    SyncFolder(path.substr(0, path.rfind('/')));
    return true;
}

}  // namespace

void WriteInfoPage(const WlanConnectionInfo& connection, std::string& localIp)
{
    const std::u16string folder = GetExeFolder();
    std::string page;
    if (!ReadTemplate(ToUtf8(folder + kInfoTemplatePath), page))
        return;

    std::string ssid = ToAnsi(connection.ssid);
    if (ssid.size() > kMaxSsidBytes)
        ssid.resize(kMaxSsidBytes);
    ReplaceAll(page, "<%SSID%>", EscapeMarkup(ssid));
    if (GetLocalIpAddress(localIp))
        ReplaceAll(page, "<%IP%>", localIp);

    if (!ReplaceFile(ToUtf8(folder + kInfoPagePath), page))
        return;
    SaveDashboardDigest();
}
