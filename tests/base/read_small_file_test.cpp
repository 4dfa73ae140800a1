// Reading small files whole: the limit, and files that report no size.
#include "base/read_small_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace {

struct SizeCase {
    const char* name;
    std::size_t size;
    std::size_t limit;
    bool read;
};

class ReadSmallFileSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ReadSmallFileSizes, ReadsAWholeFileWithinTheLimitOnly)
{
    const SizeCase& c = GetParam();
    TempFolder folder;
    const std::string text(c.size, 'x');
    const auto path = folder.Write("file", text);
    std::string content = "before";
    EXPECT_EQ(ReadSmallFile(path.string(), c.limit, content), c.read);
    EXPECT_EQ(content, c.read ? text : "before");
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSmallFileSizes,
                         testing::Values(SizeCase{"Empty", 0, 10, true}, SizeCase{"BelowTheLimit", 5, 10, true},
                                         SizeCase{"AtTheLimit", 10, 10, true}, SizeCase{"OverTheLimit", 11, 10, false},
                                         SizeCase{"FarBelowALargeLimit", 100000, 16 << 20, true}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// Files of /proc report the size 0 and hold more: the reading follows the
// file past the size it found, up to the limit.
TEST(ReadSmallFile, FollowsAFileLongerThanItsReportedSize)
{
    std::string content;
    ASSERT_TRUE(ReadSmallFile("/proc/self/status", 1 << 16, content));
    EXPECT_NE(content.find("Name:"), std::string::npos);

    std::string unchanged = "before";
    EXPECT_FALSE(ReadSmallFile("/proc/self/status", 8, unchanged));
    EXPECT_EQ(unchanged, "before");
}

}  // namespace
