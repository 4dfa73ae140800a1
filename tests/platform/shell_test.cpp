/*
 * Checks how a web address travels to the program that opens the browser: first the filter on its
 * text, then real launches of small shell scripts that take the opener's place. The fixture writes
 * such a script and registers it through SetBrowserOpenerForTesting, and TearDown clears that
 * setting again because it outlives a single test. Launches are asynchronous, so the tests poll
 * with a five second deadline, either for the file the script leaves behind or for this process to
 * have no children left. The child check counts every child of the test program, so no other part
 * of it may have a process running at the time.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(ShellTest, OnlyWebAddressesWithoutControlCharactersAreHandedOver)
{
    struct Case {
        std::u16string address;
        bool accepted;
    };
    // The scheme matches in any letter case, but must start the text and be followed by "//" and
    // something more. Spaces, quotes and shell characters are accepted, as no shell is to see
    // them; control characters are not, including DEL and U+0085. The last case passes its length,
    // 13 characters plus NUL and "a" makes 15, because a plain literal would end at the NUL.
    const Case cases[] = {
        {u"http://www.nuvella.example/", true},
        {u"https://portal.nuvella.example/login?user=a&next=%2F", true},
        {u"HTTPS://PORTAL.NUVELLA.EXAMPLE", true},
        {u"hTtP://host", true},
        {u"https://host/a b \"quoted\";$(id)", true},
        {u"https://b\u00fccher.example/\u00fc", true},
        {u"", false},
        {u"http://", false},
        {u"https:", false},
        {u"http:host", false},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"ftp://files.example/", false},
        {u"mailto:someone@example.com", false},
        {u"/usr/bin/xterm", false},
        {u"--help", false},
        {u" https://host/", false},
        {u"xhttps://host/", false},
        {u"https://host/\n--version", false},
        {u"https://host/\ta", false},
        {u"https://host/\x7f", false},
        {u"https://host/\u0085", false},
        {std::u16string(u"https://host/\0a", 15), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.address));
        EXPECT_EQ(IsBrowserAddress(c.address), c.accepted);
    }
}

// The process ids of this program's children, zombies included.
std::vector<pid_t> ChildProcesses()
{
    // A process can vanish between the listing and the read, and many entries of /proc are not
    // processes; both fail the getline and are skipped.
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t parent = 0;
        // For "42 (a) b) S 7" the text after the last ')' gives state S and parent 7. "/proc/self"
        // is readable too, but shows this process, which is not its own parent, so stoi meets only
        // numeric names.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

class BrowserOpenerTest : public ::testing::Test {
protected:
    // The script builds its output under a ".part" name and renames it when finished, so once
    // "opener.args" exists it is complete.
    void SetUp() override
    {
        // Writes the number of its arguments and each argument on a line.
        const auto opener = folder.Write("opener",
                                         "#!/bin/sh\n"
                                         "printf '%s\\n' \"$#\" \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        fs::permissions(opener, fs::perms::owner_all);
        SetBrowserOpenerForTesting(opener.string());
    }
    void TearDown() override { SetBrowserOpenerForTesting({}); }

    // What the opener received, once it has written it.
    std::string WaitForArguments() const
    {
        const auto file = folder.Path() / "opener.args";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        std::string arguments = ReadWholeFile(file);
        // Removed so that the next launch in the same test cannot be answered with this one's
        // arguments.
        fs::remove(file);
        return arguments;
    }

    TempFolder folder;
};

TEST_F(BrowserOpenerTest, TheAddressArrivesAsOneUnchangedArgument)
{
    // This file appears only if something evaluates the "$(touch ...)" or backquoted part of the
    // second address.
    const std::string trap = (folder.Path() / "pwned").string();
    const std::u16string addresses[] = {
        u"https://www.nuvella.example/",
        u"http://host/a b?q=\"x\"&r='y';$(touch " + FromUtf8(trap) + u")`touch " + FromUtf8(trap) + u"` | x > y",
        u"https://b\u00fccher.example/\u00fc",
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(ToUtf8(address));
        ASSERT_TRUE(OpenInDefaultBrowser(address));
        // The leading 1 is the script's argument count; an address split at its space would give a
        // higher number.
        EXPECT_EQ(WaitForArguments(), "1\n" + ToUtf8(address) + "\n");
    }
    EXPECT_FALSE(fs::exists(trap));
}

TEST_F(BrowserOpenerTest, TheOpenerIsReapedWithoutTheCallerWaiting)
{
    ASSERT_TRUE(OpenInDefaultBrowser(u"https://www.nuvella.example/"));
    WaitForArguments();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Zombies count as children, so the list empties only after the opener has exited and has also
    // been waited for.
    while (!ChildProcesses().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(BrowserOpenerTest, RefusedAddressesAndMissingOpenerStartNothing)
{
    // The working opener is still set here, so the address alone causes the refusal; the next call
    // turns this round, with a good address and no opener.
    EXPECT_FALSE(OpenInDefaultBrowser(u"file:///etc/passwd"));
    SetBrowserOpenerForTesting((folder.Path() / "missing-opener").string());
    EXPECT_FALSE(OpenInDefaultBrowser(u"https://www.nuvella.example/"));
    // No polling here: a failed start must leave no child behind by the time the call returns.
    EXPECT_TRUE(ChildProcesses().empty());
}

// xdg-open's messages repeat the whole address: none of them reaches this
// program's output, and a failed opening is reported, a good one is not.
TEST_F(BrowserOpenerTest, WhatTheOpenerPrintsGoesNowhereAndItsFailureIsReported)
{
    // The scripts cover a failing exit code, output with success, and death by a signal, where
    // there is no exit code at all.
    const struct {
        const char* script;
        bool fails;
    } cases[] = {
        {"#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\necho \"$1\"\nexit 3\n", true},
        {"#!/bin/sh\necho \"opening $1\" >&2\nexit 0\n", false},
        {"#!/bin/sh\nkill -9 $$\n", true},
    };
    const std::u16string address = u"https://news.example/?t=SECRET-TOKEN-42";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto opener = folder.Write("printing-opener", c.script);
        fs::permissions(opener, fs::perms::owner_all);
        SetBrowserOpenerForTesting(opener.string());
        const auto output = folder.Path() / "output";
        // The test's own stdout and stderr are pointed at this file because a child inherits them;
        // whatever the opener managed to print would land here.
        const int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int savedOut = ::dup(STDOUT_FILENO);
        const int savedError = ::dup(STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        // Atomic because the report may come from another thread. The callback holds a reference
        // to this local, so the waiting below must outlast the report.
        std::atomic<bool> failed{false};
        const bool started = OpenInDefaultBrowser(address, [&] { failed = true; });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!ChildProcesses().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(50ms);  // the reaper's report, after the child is gone
        ::dup2(savedOut, STDOUT_FILENO);
        ::dup2(savedError, STDERR_FILENO);
        ::close(savedOut);
        ::close(savedError);
        ::close(file);
        // Checked only after both descriptors are restored, since a failure message printed
        // earlier would go into the captured file.
        EXPECT_TRUE(started);
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(ReadWholeFile(output), "");
    }
}

}  // namespace
