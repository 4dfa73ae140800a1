#include "base/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/temp_folder.h"

class PathsTest : public ::testing::Test {
protected:
    void TearDown() override { SetExePathForTesting({}); }
};

TEST_F(PathsTest, FolderAndPageAddressBesideTheProgram)
{
    struct Case {
        std::u16string program, folder, url;
    };
    const Case cases[] = {
        {u"/client", u"", u"file:///dashboard/html/online.htm"},
        {u"/opt/Nuvella Connect/nuvella-connect", u"/opt/Nuvella Connect",
         u"file:///opt/Nuvella Connect/dashboard/html/online.htm"},
    };
    for (const auto& c : cases) {
        SetExePathForTesting(c.program);
        EXPECT_EQ(GetExeFolder(), c.folder);
        EXPECT_EQ(MakeFileUrlBesideExe(u"dashboard/html/online.htm"), c.url);
    }
}

TEST_F(PathsTest, RunningProgramFolderHoldsTheTestProgram)
{
    const std::u16string folder = GetExeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(FileExists(GetExePath()));
    EXPECT_NE(folder.back(), u'/');
}

TEST_F(PathsTest, FileExistsOnlyForReadableFiles)
{
    TempFolder temp;
    temp.Write("a.txt", "x");
    temp.Write("sub/b.txt", "");
    EXPECT_TRUE(FileExists(temp.Wide() + u"/a.txt"));
    EXPECT_TRUE(FileExists(temp.Wide() + u"/sub/b.txt"));
    EXPECT_FALSE(FileExists(temp.Wide() + u"/sub"));
    EXPECT_FALSE(FileExists(temp.Wide() + u"/missing.txt"));
}

TEST_F(PathsTest, FileExistsDoesNotWaitForANamedPipe)
{
    TempFolder temp;
    const std::string pipe = (temp.Path() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto answer = std::async(std::launch::async, [&] { return FileExists(temp.Wide() + u"/pipe"); });
    const bool answered = answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // A reader still waiting is let go by a writer.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    EXPECT_TRUE(answered);
    answer.get();
}
