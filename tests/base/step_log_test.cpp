// The log's entry point and its journal sink: lines kept to one line, and
// the journal reached where one runs, standard error otherwise.
#include "base/step_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/journal_sink.h"
#include "support/log_recorder.h"

using ::testing::HasSubstr;

namespace {

constexpr char kJournalSocket[] = "/run/systemd/journal/socket";

bool JournalRuns()
{
    return ::access(kJournalSocket, W_OK) == 0;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    while (size_t count = fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), count);
    return output;
}

TEST(StepLog, OneLineEachAndNothingWithoutASink)
{
    LogStep(LogLevel::Info, "probe", "dropped: no sink yet");
    LogRecorder recorder;
    LogStep(LogLevel::Warning, "log-in", "refused: (401) bad\r\nFORGED=1\x7f",
            {{"NVX_SERVER_CODE", "4\n01"}, {"NVX_RESULT", std::string(2000, 'x')}});
    const auto records = recorder.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Warning);
    EXPECT_EQ(records[0].message, "refused: (401) bad  FORGED=1 ");
    EXPECT_EQ(records[0].fields[0].value, "4 01");
    EXPECT_EQ(records[0].fields[1].value.size(), 512u);
    EXPECT_EQ(FormatLogLine(LogRecord{
                  LogLevel::Info, "probe", "test server reachable: status 200", {{"NVX_HTTP_STATUS", "200"}}}),
              "test server reachable: status 200 [NVX_STEP=probe NVX_HTTP_STATUS=200]");
}

TEST(JournalSink, StandardErrorWithoutAJournal)
{
    if (JournalRuns())
        GTEST_SKIP() << "a journal listens on " << kJournalSocket << ": lines go there, not to standard error";
    CJournalSink sink("nuvella-connect");
    testing::internal::CaptureStderr();
    sink.Write(LogRecord{LogLevel::Notice, "connection", "no wireless connection", {{"NVX_RESULT", "no-connection"}}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nuvella-connect: no wireless connection [NVX_STEP=connection NVX_RESULT=no-connection]\n");
}

TEST(JournalSink, TheRealJournalKeepsTheFields)
{
    if (!JournalRuns())
        GTEST_SKIP() << "no journal runs here (" << kJournalSocket << " is missing)";
    const std::string marker =
        "journal-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    CJournalSink sink("nuvella-connect-test");
    sink.Write(LogRecord{LogLevel::Info, "probe", marker, {{"NVX_HTTP_STATUS", "302"}}});
    // journald stores what it received before it answers a reader that syncs.
    RunCommand("journalctl --sync 2>/dev/null");
    const std::string found =
        RunCommand("journalctl -t nuvella-connect-test -o verbose --no-pager MESSAGE=" + marker + " 2>/dev/null");
    EXPECT_THAT(found, HasSubstr("NVX_STEP=probe"));
    EXPECT_THAT(found, HasSubstr("NVX_HTTP_STATUS=302"));
    EXPECT_THAT(found, HasSubstr("PRIORITY=6"));
}

}  // namespace
