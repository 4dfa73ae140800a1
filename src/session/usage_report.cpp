/*
 * Posts one form through the caller's HTTP manager and hands back the text that came in reply. The
 * address is built before Connect and the body after it; then come Post, a bounded poll of the
 * manager's state, copying the answer, stopping the worker, Close and a log entry. Both early
 * returns log their own reason and give an empty answer.
 */
#include "session/usage_report.h"

#include <algorithm>
#include <string_view>

#include "app/message_box.h"
#include "base/secret_text.h"
#include "base/settings.h"
#include "base/step_log.h"
#include "base/string_table.h"
#include "base/text.h"
#include "http/clock.h"
#include "http/http_manager.h"
#include "http/request_log.h"
#include "platform/codepage.h"
#include "platform/protect_memory.h"
#include "platform/sysinfo.h"
#include "session/form_value.h"

namespace {

constexpr std::size_t kMaxIpChars = 255;
// The report's answer is one short line; more is no answer of the service.
constexpr uint64_t kMaxReportAnswerBytes = 64 * 1024;
constexpr int kLooks = 4;
constexpr unsigned kLookInterval = 1000;
constexpr unsigned kStopWait = 2000;

// The setting must name a host (and port) only, so that it cannot move the
// report to another path or smuggle in user information.
bool IsHostOnly(std::string_view server)
{
    if (server.empty())
        return false;
    // A colon and digits pass, so "host:8443" is accepted, while "host/x" and "me@host" are
    // refused and the default server is used instead.
    return std::none_of(server.begin(), server.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@';
    });
}

void AppendField(std::u16string& body, std::u16string_view key, std::u16string_view value)
{
    // The separator comes first, so body must already hold a field. Only the value is escaped; the
    // key has to be form-safe as it stands.
    body += u'&';
    body += key;
    body += u'=';
    body += EscapeFormValue(value);
}

}  // namespace

std::u16string UsageReportUrl()
{
    const auto setting = ReadSetting("usageReportServer");
    const std::string server = setting && IsHostOnly(*setting) ? *setting : kDefaultUsageReportServer;
    return u"https://" + FromUtf8(server) + u"/eqa/report/?ver=1.0&client=VUVURE-1.0.0-en";
}

std::u16string BuildUsageReportBody(const UsageReportFields& fields)
{
    std::u16string body = u"platform=win";
    AppendField(body, u"op", fields.operatorId);
    AppendField(body, u"user", fields.user);
    AppendField(body, u"ap", fields.apMac);
    AppendField(body, u"ssid", fields.ssid);
    // The cut counts bytes before conversion: a 300-byte text keeps its first 255, a shorter one
    // is taken whole.
    AppendField(body, u"ip", FromAnsi(std::string_view(fields.ip).substr(0, kMaxIpChars)));
    if (fields.osInfo)
        AppendField(body, u"osinfo", FromAnsi(*fields.osInfo));
    return body;
}

std::u16string SendUsageReport(CREZOraHttpMgr& manager, IClock& clock, const std::u16string& operatorId,
                               const std::u16string& user, const WlanConnectionInfo& connection, std::string& localIp)
{
    HttpTarget target;
    target.ParseTarget(UsageReportUrl());
    target.maxBodyBytes = kMaxReportAnswerBytes;
    if (!manager.Connect(target, 0)) {
        LogStep(LogLevel::Warning, "usage-report", "usage report not sent: the server's address cannot be used",
                {{"NVX_URL_HOST", HostOf(target)}, {"NVX_RESULT", "bad-address"}});
        return {};
    }

    UsageReportFields fields{operatorId, user, connection.apMac, connection.ssid, {}, std::nullopt};
    GetLocalIpAddress(localIp);
    fields.ip = localIp;
    std::string version;
    if (GetVersionText(version))
        fields.osInfo = version;
    std::u16string body = BuildUsageReportBody(fields);
    // The name is now in body as well, so both copies are wiped, body even when the post did not
    // start. The caller's user stays intact because the log entry below still needs it.
    WipeString(fields.user);
    const bool started = manager.Post(u"", body);
    WipeString(body);
    if (!started) {
        manager.Close();
        LogStep(LogLevel::Warning, "usage-report", "usage report not sent: the request cannot be started",
                {{"NVX_URL_HOST", HostOf(target)}, {"NVX_RESULT", "not-started"}});
        return {};
    }

    int state = CREZOraHttpMgr::kStarted;
    // Each look sleeps first, so an answer is noticed after one second at the earliest and polling
    // ends after about four. Any state but success by then is logged as a failure and leaves the
    // answer empty.
    for (int look = 0; look < kLooks; ++look) {
        clock.Sleep(kLookInterval);
        state = manager.GetState();
        if (state == CREZOraHttpMgr::kSucceeded || state == CREZOraHttpMgr::kFailed)
            break;
    }
    std::u16string answer;
    if (state == CREZOraHttpMgr::kSucceeded && manager.GetResponseLength() > 0) {
        // The server's text is cut where every message text is.
        const std::size_t length = std::min<std::size_t>(manager.GetResponseLength(), kMaxTextChars);
        // The bytes become a string of their own here, before Close, and the explicit length means
        // no terminating zero is needed.
        answer = FromAnsi(std::string_view(manager.GetResponseData(), length));
    }
    if (!manager.Wait(kStopWait))
        manager.Kill();
    manager.Close();
    const bool sent = state == CREZOraHttpMgr::kSucceeded;
    std::vector<LogField> logFields = RequestFields(manager, target);
    logFields.push_back({"NVX_RESULT", sent ? "sent" : "failed"});
    LogStep(sent ? LogLevel::Info : LogLevel::Warning, "usage-report",
            std::string(sent ? "usage report sent" : "usage report failed") + " for " +
                LogTextOf(SecretKind::UserName, user) + ": " + RequestOutcome(manager, sent),
            std::move(logFields));
    return answer;
}
