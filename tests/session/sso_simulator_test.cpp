// A log-in body built from a template, posted to the service simulator
// through the request manager, and its answer read back: values holding
// form characters reach the server as they were typed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/text.h"
#include "http/http_manager.h"
#include "session/login_template.h"
#include "session/sso_response.h"
#include "support/service_simulator.h"
#include "support/temp_folder.h"

using namespace std::chrono_literals;

namespace {

constexpr char kUser[] = "demo@nuvella.example";
constexpr char kPassword[] = "p&a+s%s=w o\trd%26=";

class SsoSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator_.Start(NVX_SERVICE_SIMULATOR, {"--user", kUser, "--password", kPassword}));
    }

    // Posts the expanded template and parses what the portal saved.
    std::unique_ptr<CSSOPredefinedModeResponse> LogIn(const std::u16string& password)
    {
        LoginCredentials credentials;
        credentials.user = FromUtf8(kUser);
        credentials.password = password;
        credentials.apMac = u"00:11:22:AA:BB:CC";
        std::u16string requestUrl;
        std::u16string body;
        EXPECT_TRUE(
            ExpandLoginTemplate(FromUtf8(simulator_.HttpUrl("/sso/login")) + u"|user=<%USER%>&pwd=<%PWD%>&ap=<%APMAC%>",
                                credentials, requestUrl, body));
        HttpTarget target;
        EXPECT_TRUE(target.ParseTarget(requestUrl));
        CREZOraHttpMgr manager;
        const std::u16string answer = folder_.Wide() + u"/sso.tmp";
        if (!manager.Connect(target, INTERNET_FLAG_NO_AUTO_REDIRECT) || !manager.Post(answer, body))
            return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (manager.GetState() != 3 && manager.GetState() != 4 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(manager.GetState(), 3);
        manager.Close();
        return ParsePredefinedModeResponse(answer);
    }

    ServiceSimulator simulator_;
    TempFolder folder_;
};

TEST_F(SsoSimulatorTest, PasswordWithFormCharactersLogsIn)
{
    const auto response = LogIn(FromUtf8(kPassword));
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->HasError());
    EXPECT_EQ(response->GetToken(), u"SIM-TOKEN-0001");
}

TEST_F(SsoSimulatorTest, PasswordThatDiffersOnlyInFormCharactersIsRefused)
{
    // A decoder that took "+" for a space, or decoded "%26" twice, would let these in.
    for (const char16_t* password : {u"p&a s%s=w o\trd%26=", u"p&a+s%s=w+o\trd%26=", u"p&a+s%s=w o\trd&="}) {
        SCOPED_TRACE(ToUtf8(password));
        const auto response = LogIn(password);
        ASSERT_NE(response, nullptr);
        EXPECT_TRUE(response->HasError());
        EXPECT_EQ(response->GetCode(), u"401");
        EXPECT_EQ(response->GetMessage(), u"Wrong user name or password");
    }
}

}  // namespace
