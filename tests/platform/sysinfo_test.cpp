/*
 * Checks the version text built from a kernel release and the local address found through the host
 * name. The parser is fed fixed releases, while the other tests compare the results for the
 * running machine with uname and with the getent tool.
 */
#include "platform/sysinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run_tool.h"

using ::testing::MatchesRegex;

TEST(SysinfoTest, VersionTextFromKernelRelease)
{
    struct Case {
        const char* release;
        bool ok;
        const char* text;
    };
    // Up to three numbers are read, and missing ones become 0. Reading stops at the first gap, so
    // "6..3" gives 6.0.0 and the 3 is lost. A missing first number or one too large for 64 signed
    // bits fails, leaving the output as it was.
    const Case cases[] = {
        {"6.1.0-18-amd64", true, "1-2-6.1.0-0.0"},
        {"5.10", true, "1-2-5.10.0-0.0"},
        {"6", true, "1-2-6.0.0-0.0"},
        {"6.8.12+deb12-amd64", true, "1-2-6.8.12-0.0"},
        {"4.19.0.7", true, "1-2-4.19.0-0.0"},
        {"6.1-rc3", true, "1-2-6.1.0-0.0"},
        {"6..3", true, "1-2-6.0.0-0.0"},
        {"6.x.3", true, "1-2-6.0.0-0.0"},
        {"6.1.", true, "1-2-6.1.0-0.0"},
        {"9223372036854775807.0.1", true, "1-2-9223372036854775807.0.1-0.0"},
        {"", false, ""},
        {"generic", false, ""},
        {"v6.1.0", false, ""},
        {"-6.1.0", false, ""},
        {"9223372036854775808.0.1", false, ""},
        {"6.99999999999999999999.1", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        std::string text = "before";
        EXPECT_EQ(VersionTextFromRelease(c.release, text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : "before");
    }
}

TEST(SysinfoTest, VersionTextOfThisKernel)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    std::string text;
    ASSERT_TRUE(GetVersionText(text));
    EXPECT_THAT(text, MatchesRegex("1-2-[0-9]+\\.[0-9]+\\.[0-9]+-0\\.0"));
    // atol stops at the first non-digit. Searching backwards from position 0 makes this a prefix
    // test, and the final "." keeps 6 from matching 61.
    EXPECT_EQ(text.rfind("1-2-" + std::to_string(std::atol(names.release)) + ".", 0), 0u);
}

TEST(SysinfoTest, LocalAddressIsTheHostNamesFirstIpv4Entry)
{
    char hostName[256] = {};
    // The last byte stays zero, so the name is terminated even if it fills the rest.
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
    // getent lists the same resolver's answer, one address a line first.
    const auto listed = RunTool({"getent", "ahostsv4", hostName});
    if (!listed || listed->empty())
        GTEST_SKIP() << "the host name " << hostName << " has no IPv4 address here";
    const std::string expected = listed->substr(0, listed->find_first_of(" \t\n"));

    std::string address = "earlier value";
    ASSERT_TRUE(GetLocalIpAddress(address));
    EXPECT_EQ(address, expected);
    EXPECT_THAT(address, MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
}
