// nuvella-connect-helper: the root side of Nuvella Connect, started by the
// system bus when the window program first asks for it.
#include <sys/stat.h>

#include <chrono>

#include "base/paths.h"
#include "base/settings.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "helper/helper_service.h"
#include "helper/local_operations.h"
#include "http/clock.h"
#include "platform/journal_sink.h"
#include "wlan/wlan_api.h"

namespace {

constexpr std::chrono::milliseconds kDefaultIdleTime(30000);
constexpr std::chrono::milliseconds kLongestIdleTime(600000);

}  // namespace

int main(int, char**)
{
    // What it writes in the installation folder stays readable by users
    // and writable by root alone, whatever the bus started it with.
    ::umask(022);
    CJournalSink journal("nuvella-connect-helper");
    SetLogSink(&journal);
    CContentManager content;
    // Without a configuration only the rebuild can work; the calls that
    // need one fail as they would with a broken installation.
    content.LoadConfig();
    CWlanApi wlan;
    CLocalOperations operations(content, wlan, SystemClock());
    CHelperService service(operations, ReadMillisecondsSettingIn(ToUtf8(GetExeFolder()), "helperIdleTime",
                                                                 kDefaultIdleTime, kLongestIdleTime));
    return service.Run() ? 0 : 1;
}
