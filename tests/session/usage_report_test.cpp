// The usage report: its body and address, and the report sent to the
// service simulator's report server over HTTPS.
#include "session/usage_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/paths.h"
#include "base/text.h"
#include "credentials/credential_store.h"
#include "http/http_manager.h"
#include "platform/sysinfo.h"
#include "support/fake_clock.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/service_simulator.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr char16_t kReportPath[] = u"/eqa/report/?ver=1.0&client=VUVURE-1.0.0-en";

TEST(UsageReportBodyTest, FieldsInTheirOrderWithEveryValueEscaped)
{
    struct Case {
        const char* name;
        UsageReportFields fields;
        std::u16string body;
    };
    const Case cases[] = {
        {"plain values",
         {u"nuvella", u"demo@nuvella.example", u"00:11:22:33:44:55", u"Davidudi", "192.168.1.20", "1-2-6.1.0-0.0"},
         u"platform=win&op=nuvella&user=demo@nuvella.example&ap=00:11:22:33:44:55&ssid=Davidudi&ip=192.168.1.20"
         u"&osinfo=1-2-6.1.0-0.0"},
        {"no version",
         {u"nuvella", u"demo", u"00:11:22:33:44:55", u"Davidudi", "10.0.0.7", std::nullopt},
         u"platform=win&op=nuvella&user=demo&ap=00:11:22:33:44:55&ssid=Davidudi&ip=10.0.0.7"},
        {"ssid with & and spaces",
         {u"nuvella", u"demo", u"AA:BB:CC:DD:EE:FF", u"Cafe & Bar Free", "10.0.0.7", std::nullopt},
         u"platform=win&op=nuvella&user=demo&ap=AA:BB:CC:DD:EE:FF&ssid=Cafe %26 Bar Free&ip=10.0.0.7"},
        {"ssid that tries to add a field",
         {u"nuvella", u"demo", u"AA:BB:CC:DD:EE:FF", u"x&user=someone", "10.0.0.7", std::nullopt},
         u"platform=win&op=nuvella&user=demo&ap=AA:BB:CC:DD:EE:FF&ssid=x%26user=someone&ip=10.0.0.7"},
        {"operator, user and address escaped too",
         {u"op&x", u"a+b%c", u"", u"Caf\u00e9 \u6771\u4eac", "\xe9&1", "1-2-6.1.0-0.0"},
         u"platform=win&op=op%26x&user=a%2Bb%25c&ap=&ssid=Caf\u00e9 \u6771\u4eac&ip=\u00e9%261"
         u"&osinfo=1-2-6.1.0-0.0"},
        {"no user, no address",
         {u"nuvella", u"", u"", u"", "", std::nullopt},
         u"platform=win&op=nuvella&user=&ap=&ssid=&ip="},
        {"address cut at 255 characters",
         {u"n", u"u", u"a", u"s", std::string(300, '1'), std::nullopt},
         u"platform=win&op=n&user=u&ap=a&ssid=s&ip=" + std::u16string(255, u'1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildUsageReportBody(c.fields), c.body);
    }
}

TEST(UsageReportUrlTest, TheSettingNamesTheHostOnly)
{
    TempFolder folder;
    // settings.ini is looked up in the folder of this path, so no program has to exist there.
    SetExePathForTesting(folder.Wide() + u"/nuvella-connect");
    const std::u16string fallback = u"https://report.nuvella.example" + std::u16string(kReportPath);
    struct Case {
        const char* settings;  // null: no settings.ini
        std::u16string url;
    };
    const Case cases[] = {
        {"usageReportServer=report.example.org\n", u"https://report.example.org" + std::u16string(kReportPath)},
        {"usageReportServer = localhost:8443\n", u"https://localhost:8443" + std::u16string(kReportPath)},
        {nullptr, fallback},
        {"machineStore=/var/lib/nuvella-connect\n", fallback},
        {"usageReportServer=\n", fallback},
        {"usageReportServer=evil.example/steal\n", fallback},
        {"usageReportServer=evil.example?x=\n", fallback},
        {"usageReportServer=evil.example#x\n", fallback},
        {"usageReportServer=report.nuvella.example@evil.example\n", fallback},
        {"usageReportServer=evil.example\\x\n", fallback},
        {"usageReportServer=report nuvella.example\n", fallback},
        {"usageReportServer=report\tnuvella.example\n", fallback},
        {"usageReportServer=report\x01.example\n", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(none)");
        // Without this the row with no settings would read the file of the row before it. Removing
        // a file that is not there is no error.
        fs::remove(folder.Path() / "settings.ini");
        if (c.settings)
            folder.Write("settings.ini", c.settings);
        EXPECT_EQ(UsageReportUrl(), c.url);
    }
    // The path is shared by the whole process, so it is reset before other tests run.
    SetExePathForTesting({});
}

class UsageReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.Start(NVX_SERVICE_SIMULATOR));
        const fs::path store = install.Path() / "machine";
        fs::create_directory(store);
        fs::permissions(store, fs::perms::owner_all);
        install.Write("settings.ini", "usageReportServer=localhost:" + std::to_string(simulator.HttpsPort()) +
                                          "\nmachineStore=" + store.string() + "\ncaBundle=" + simulator.CaFile() +
                                          "\n");
        connection.ssid = u"Cafe & Bar Free";
        connection.apMac = u"00:11:22:33:44:55";
        // Each look takes no real time beyond the worker finishing.
        clock.onSleep = [this](int) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (manager.GetState() != CREZOraHttpMgr::kSucceeded && manager.GetState() != CREZOraHttpMgr::kFailed &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
        };
    }

    void Send() { answer = SendUsageReport(manager, clock, u"nuvella", user, connection, localIp); }

    TestInstallation install;
    ServiceSimulator simulator;
    CREZOraHttpMgr manager;
    FakeClock clock;
    std::u16string user;
    MessageRecorder messages;
    WlanConnectionInfo connection;
    std::string localIp;
    // The server's text for the window to show.
    std::u16string answer;
};

TEST_F(UsageReportTest, TheServersTextIsGivenOnlyForASuccessfulNonEmptyAnswer)
{
    struct Case {
        std::string settings;
        std::vector<std::u16string> shown;
    };
    const Case cases[] = {
        {"text=Welcome", {u"Welcome"}},
        {"text=Caf%E9", {u"Caf\u00e9"}},
        {"text=", {}},
        {"status=500&text=Welcome", {}},
        {"body=drop&text=Welcome", {}},
        {"text=" + std::string(600, 'x'), {std::u16string(511, u'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(simulator.Set("report", c.settings));
        clock.sleeps = 0;
        Send();
        EXPECT_EQ(answer.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{answer}, c.shown);
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(clock.sleeps, 1);
        EXPECT_EQ(clock.sleptMilliseconds % 1000, 0u);
    }
}

TEST_F(UsageReportTest, TheBodyCarriesTheStoredUserButNeverThePassword)
{
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, u"demo@nuvella.example", u"secret-password"));
    // The user name as the helper hands it out.
    LocalPrivileged helper;
    ASSERT_TRUE(helper.operations.GetStoredUser(user));
    std::string address;
    ASSERT_TRUE(GetLocalIpAddress(address));
    std::string version;
    ASSERT_TRUE(GetVersionText(version));

    Send();
    EXPECT_EQ(localIp, address);
    const std::string log = simulator.Requests();
    EXPECT_EQ(log, "POST " + ToUtf8(kReportPath) +
                       "\tplatform=win&op=nuvella&user=demo@nuvella.example&ap=00:11:22:33:44:55"
                       "&ssid=Cafe %26 Bar Free&ip=" +
                       address + "&osinfo=" + version + "\n");
    EXPECT_THAT(log, Not(HasSubstr("secret-password")));
}

TEST_F(UsageReportTest, WithoutAUserTheFieldIsEmpty)
{
    Send();
    EXPECT_THAT(simulator.Requests(), HasSubstr("&user=&ap=00:11:22:33:44:55&"));
}

TEST_F(UsageReportTest, ASlowServerIsAbandonedWithoutWaitingRealSeconds)
{
    ASSERT_TRUE(simulator.Set("report", "delay=20000&text=Welcome"));
    clock.onSleep = nullptr;
    clock.realSleep = 5ms;
    const auto start = std::chrono::steady_clock::now();
    Send();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_TRUE(answer.empty());
    EXPECT_EQ(clock.sleeps, 4);
    EXPECT_EQ(clock.sleptMilliseconds, 4000u);
    // The manager is closed and free for the next request.
    EXPECT_TRUE(manager.Wait(0));
}

TEST_F(UsageReportTest, AServerThatCannotBeReachedShowsNothing)
{
    struct Case {
        const char* name;
        std::string server;
        bool posted;
    };
    const Case cases[] = {
        {"no TLS on the port", "localhost:" + std::to_string(simulator.HttpPort()), true},
        {"no such port", "localhost:70000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install.Write("settings.ini", "usageReportServer=" + c.server + "\ncaBundle=" + simulator.CaFile() + "\n");
        clock.sleeps = 0;
        Send();
        EXPECT_TRUE(answer.empty());
        // Without a connection nothing is posted and nothing is waited for.
        if (c.posted)
            EXPECT_GE(clock.sleeps, 1);
        else
            EXPECT_EQ(clock.sleeps, 0);
    }
}

}  // namespace
