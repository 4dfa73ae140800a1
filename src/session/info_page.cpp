/*
 * Fills the information page's template in memory, writes the result and then renews the dashboard
 * digest.
 */
#include "session/info_page.h"

#include <cstdlib>

#include "base/paths.h"
#include "base/read_small_file.h"
#include "base/text.h"
#include "content/digest_checks.h"
#include "platform/codepage.h"
#include "platform/sysinfo.h"
#include "platform/whole_file.h"

namespace {

constexpr std::size_t kMaxSsidBytes = 255;

// The template's bytes up to its first zero byte.
bool ReadTemplate(const std::string& path, std::string& text)
{
    std::string content;
    if (!ReadSmallFile(path, kInfoTemplateLimit, content))
        return false;
    // Without a zero byte, find returns npos and substr keeps the entire content.
    text = content.substr(0, content.find('\0'));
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
    // Escaping follows the cut, so the limit counts the name's own bytes and cannot split an
    // escape sequence.
    ReplaceAll(page, "<%SSID%>", EscapeMarkup(ssid));
    if (GetLocalIpAddress(localIp))
        ReplaceAll(page, "<%IP%>", localIp);

    if (!WriteFileWhole(ToUtf8(folder + kInfoPagePath), page, 0644))
        return;
    // Must follow the write, as the digest has to cover the page just stored.
    SaveDashboardDigest();
}
