#pragma once
// The usage report: every time the session goes online, one HTTPS form post
// tells the service's report server which operator's client, user, access
// point, network, address and system version went online. A text the
// server answers with is shown to the user.
#include <optional>
#include <string>

#include "wlan/wlan_connection_info.h"

class CREZOraHttpMgr;
class IClock;

// Used when the "usageReportServer" setting is missing or names more than a
// host (and port).
inline constexpr char kDefaultUsageReportServer[] = "report.nuvella.example";

// "https://" + the report server + "/eqa/report/?ver=1.0&client=VUVURE-1.0.0-en".
std::u16string UsageReportUrl();

struct UsageReportFields {
    std::u16string operatorId;
    std::u16string user;
    std::u16string apMac;
    std::u16string ssid;
    // The host's address in the ANSI code page.
    std::string ip;
    // The version text; the field is left out when there is none.
    std::optional<std::string> osInfo;
};

// "platform=win&op=..&user=..&ap=..&ssid=..&ip=..[&osinfo=..]", every value
// passed through EscapeFormValue so that no value can add or change fields.
std::u16string BuildUsageReportBody(const UsageReportFields& fields);

// Posts the report with the manager (which must be idle), looks at most
// four times, a second apart, for the answer, then stops the worker and
// closes the manager. user is the stored user name, empty when none is
// stored. localIp receives the host's address when it can be found. Returns
// the answer of a successful request, cut to a message's length, for the
// window to show; empty when there is none. Failures are not shown. Runs
// on a worker: it waits for the server.
std::u16string SendUsageReport(CREZOraHttpMgr& manager, IClock& clock, const std::u16string& operatorId,
                               const std::u16string& user, const WlanConnectionInfo& connection, std::string& localIp);
