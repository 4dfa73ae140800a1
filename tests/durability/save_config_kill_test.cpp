// SaveConfig killed at random moments: every kill must leave the last
// saved configuration or the one being saved, never the shipped one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "content/content_manager.h"
#include "support/installation.h"

namespace {

constexpr int kKills = 300;

CLocalStore& Store(CContentManager& manager)
{
    return manager.FindProvider(u"nuvella")->dashboard.store;
}

// A child that loads the configuration, says so on the pipe, then saves
// ever newer sync stamps until it is killed.
pid_t StartSaver(long long from)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        CContentManager saver;
        if (!saver.LoadConfig())
            ::_exit(2);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(3);
        for (long long stamp = from;; ++stamp) {
            Store(saver).syncStamp = stamp;
            saver.SaveConfig();
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

}  // namespace

TEST(SaveConfigUnderKill, EveryKillLeavesTheLastOrTheNewSavedConfiguration)
{
    const TestInstallation installation;  // ships sync stamp 0
    long long saved = 0;
    std::chrono::microseconds oneSave{};
    {
        CContentManager first;
        ASSERT_TRUE(first.LoadConfig());
        Store(first).syncStamp = saved = 1;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(first.SaveConfig());
        oneSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    // Kills land anywhere within the first few saves of each child.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<long long> microseconds(0, std::max<long long>(4 * oneSave.count(), 1000));
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t saver = StartSaver(saved + 1);
        ASSERT_GT(saver, 0);
        ::usleep(useconds_t(microseconds(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);

        CContentManager fresh;
        ASSERT_TRUE(fresh.LoadConfig());
        const long long loaded = Store(fresh).syncStamp;
        // Never the shipped configuration, never an older save.
        ASSERT_GE(loaded, saved);
        saved = loaded;
    }
    // The saves went on between the kills, and what the kills cut short was
    // cleared by the loads.
    EXPECT_GT(saved, 1);
    std::size_t sideFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.Path()))
        sideFiles += entry.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(sideFiles, 0u);
}
