// The installation builder, run as its own program over a laid-out folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "support/installation.h"

#ifdef NVX_INSTALL_BUILDER

namespace fs = std::filesystem;

namespace {

// Runs the builder with the argument (quoted for the shell) and returns its
// exit code; its output goes to a file beside the folder.
int RunBuilder(const std::string& argument, std::string* output = nullptr)
{
    // The process id keeps the logs of test programs running at the same time apart.
    const fs::path log = fs::temp_directory_path() / ("nvx-builder-" + std::to_string(::getpid()) + ".log");
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = std::string(NVX_INSTALL_BUILDER) + " " + quoted + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    if (output)
        *output = ReadWholeFile(log);
    fs::remove(log);
    // std::system returns a wait status, not an exit code; -1 stands for a shell that did not end
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallationBuilderTest, WritesADigestTheProgramAccepts)
{
    TestInstallation install;
    fs::remove(install.Path() / "default.dat");
    // The digest must fail first, or the success below would not prove that the builder wrote it.
    ASSERT_FALSE(CheckInstallDigest());
    // The folder is passed with a trailing slash here and without one in the next test.
    EXPECT_EQ(RunBuilder(install.Path().string() + "/"), 0);
    EXPECT_EQ(install.Read("default.dat").size(), 66u);
    EXPECT_TRUE(CheckInstallDigest());
    CContentManager manager;
    EXPECT_TRUE(manager.LoadConfig());
    EXPECT_TRUE(manager.InstallDashboard());
}

TEST(InstallationBuilderTest, RefusesAnIncompleteFolder)
{
    TestInstallation install;
    fs::remove(install.Path() / "default.dat");
    fs::remove(install.Path() / "data/hotspots.csv");
    std::string output;
    EXPECT_EQ(RunBuilder(install.Path().string(), &output), 1);
    EXPECT_NE(output.find("data/hotspots.csv"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(install.Path() / "default.dat"));
}

TEST(InstallationBuilderTest, NeedsTheFolder)
{
    // Quoting turns the empty string into '', so the builder still receives one argument, an empty
    // folder name.
    EXPECT_EQ(RunBuilder(""), 2);
}

}  // namespace

#endif
