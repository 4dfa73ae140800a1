// Zip extraction and the folder operations, over real archives and files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "content/folder_ops.h"
#include "content/zip_extractor.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const fs::path& path)
{
    return FromUtf8(path.string());
}

// Every file and folder below root, relative, "/" after folders.
std::vector<std::string> ListTree(const fs::path& root)
{
    std::vector<std::string> names;
    // The recursive iterator would throw on a missing folder; an extraction that wrote nothing may
    // not have made one, and that counts as an empty tree.
    if (!fs::exists(root))
        return names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        // is_directory() follows links, so the second test keeps a link to a folder from being
        // listed as a real folder.
        if (entry.is_directory() && !entry.is_symlink())
            name += "/";
        names.push_back(name);
    }
    // Directory iteration has no fixed order; sorting lets the list be compared with the expected
    // ones, which are written in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

class ZipExtractorTest : public ::testing::Test {
protected:
    // Writes the archive and extracts it into dest/ .
    bool Extract(const std::vector<ZipEntry>& entries, bool overwrite = true)
    {
        // A failed open or close is recorded as a test failure here, while the return value speaks
        // for ExtractAll() alone, so a test can judge the extraction result by itself.
        WriteZip(zip, entries);
        CZipExtractor extractor;
        EXPECT_TRUE(extractor.Open(Wide(zip)));
        const bool extracted = extractor.ExtractAll(Wide(dest) + u"/", overwrite);
        EXPECT_TRUE(extractor.Close());
        return extracted;
    }

    // The folder has to be declared before the two paths, because their initialisers use it. dest
    // is only named, not created, so a test that needs something standing there makes it first.
    TempFolder folder;
    const fs::path zip = folder.Path() / "package.zip";
    const fs::path dest = folder.Path() / "dest";
};

struct LayoutCase {
    const char* name;
    std::vector<ZipEntry> entries;
    // The complete expected listing in the order of ListTree(), so an extra file fails the case as
    // much as a missing one.
    std::vector<std::string> tree;
};

// GoogleTest finds this overload by the parameter's type and prints the case name instead of the
// raw bytes of the structure.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZipLayoutTest : public ZipExtractorTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ZipLayoutTest, ExtractsEntriesIntoTheirFolders)
{
    EXPECT_TRUE(Extract(GetParam().entries));
    EXPECT_EQ(ListTree(dest), GetParam().tree);
}

// In the Windows-1252 case the byte E9 is é, which UTF-8 writes as C3 A9, and the byte 80 is the
// euro sign, E2 82 AC. The other cases show that parent folders come into being with or without
// their own entries, and that both kinds of separator divide a name.
const LayoutCase kLayouts[] = {
    {"FolderEntryThenFile",
     {ZipEntry::Folder("html/"), ZipEntry::File("html/online.htm", "on")},
     {"html/", "html/online.htm"}},
    {"FoldersMadeWithoutFolderEntries",
     {ZipEntry::File("html/pages/a.htm", "a")},
     {"html/", "html/pages/", "html/pages/a.htm"}},
    {"BackslashSeparators",
     {ZipEntry::File("html\\b.htm", "b"), ZipEntry::Folder("img\\")},
     {"html/", "html/b.htm", "img/"}},
    {"DoubledSeparatorsCollapse", {ZipEntry::File("html//c.htm", "c")}, {"html/", "html/c.htm"}},
    {"Windows1252Names", {ZipEntry::File("caf\xE9 \x80.htm", "e")}, {"caf\xC3\xA9 \xE2\x82\xAC.htm"}},
    {"EmptyFile", {ZipEntry::File("empty.htm", "")}, {"empty.htm"}},
    {"OnlyAFolder", {ZipEntry::Folder("a/b/")}, {"a/", "a/b/"}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ZipLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZipExtractorTest, CopiesDataOfEveryFileExactly)
{
    std::string big;
    // The step of 7 gives a, h, o, v, c and so on, and runs through all 26 letters before
    // repeating. A lost or displaced block therefore changes the text unless the shift is a
    // multiple of 26.
    for (int i = 0; i < 20000; ++i)
        big += char('a' + i * 7 % 26);
    ASSERT_TRUE(Extract({ZipEntry::File("big.bin", big), ZipEntry::File("t/small.txt", "small")}));
    EXPECT_EQ(ReadWholeFile(dest / "big.bin"), big);
    EXPECT_EQ(ReadWholeFile(dest / "t/small.txt"), "small");
}

TEST_F(ZipExtractorTest, HostileNamesAreNeverWrittenAnywhere)
{
    // "outside" is a sibling of the destination: every escape would land
    // there or at the absolute name itself.
    const fs::path outside = folder.Path() / "outside";
    // The folder exists beforehand, so an escaping write would not fail merely for want of a
    // folder.
    fs::create_directory(outside);
    const std::string absolute = (outside / "abs.htm").string();
    // Refused entries are skipped and do not make the extraction fail. good.htm comes last to show
    // that the run goes on after them.
    ASSERT_TRUE(Extract({
        ZipEntry::File("../outside/x.htm", "x"),
        ZipEntry::File("..\\outside\\y.htm", "y"),
        ZipEntry::File("html/../../outside/z.htm", "z"),
        ZipEntry::File("..", "dots"),
        ZipEntry::File(absolute, "abs"),
        ZipEntry::File("\\" + absolute, "abs"),
        ZipEntry::File("C:x.htm", "drive"),
        ZipEntry::File("C:\\outside\\w.htm", "drive"),
        ZipEntry::Link("link", outside.string()),
        ZipEntry::Link("page.htm", "/etc/passwd"),
        ZipEntry::File("link/through.htm", "through"),
        ZipEntry::File("good.htm", "good"),
    }));
    EXPECT_EQ(ListTree(outside), std::vector<std::string>{});
    // The link entry is not made, so the later file gets a real folder.
    EXPECT_EQ(ListTree(dest), (std::vector<std::string>{"good.htm", "link/", "link/through.htm"}));
    EXPECT_FALSE(fs::is_symlink(dest / "link"));
}

TEST_F(ZipExtractorTest, LinksAlreadyInTheDestinationAreNotFollowed)
{
    const fs::path outside = folder.Path() / "outside";
    fs::create_directory(outside);
    WriteWholeFile(outside / "target.htm", "keep");
    fs::create_directories(dest);
    // One link stands on the way to a file, as a folder in its path, and the next one stands at
    // the file's own place. Neither may lead a write to the outside folder.
    fs::create_directory_symlink(outside, dest / "html");
    fs::create_symlink(outside / "target.htm", dest / "online.htm");

    ASSERT_TRUE(Extract({ZipEntry::File("html/offline.htm", "x"), ZipEntry::File("online.htm", "y"),
                         ZipEntry::File("html/deeper/a.htm", "z"), ZipEntry::File("good.htm", "good")}));
    EXPECT_EQ(ListTree(outside), std::vector<std::string>{"target.htm"});
    EXPECT_EQ(ReadWholeFile(outside / "target.htm"), "keep");
    EXPECT_EQ(ReadWholeFile(dest / "good.htm"), "good");
}

TEST_F(ZipExtractorTest, OverwriteFlagDecidesOverExistingFiles)
{
    struct Case {
        bool overwrite;
        const char* expected;
    };
    for (const Case c : {Case{false, "old"}, Case{true, "new"}}) {
        SCOPED_TRACE(c.overwrite);
        folder.Write("dest/html/page.htm", "old");
        ASSERT_TRUE(
            Extract({ZipEntry::File("html/page.htm", "new"), ZipEntry::File("html/fresh.htm", "fresh")}, c.overwrite));
        EXPECT_EQ(ReadWholeFile(dest / "html/page.htm"), c.expected);
        EXPECT_EQ(ReadWholeFile(dest / "html/fresh.htm"), "fresh") << "missing files are always written";
        fs::remove_all(dest);
    }
}

TEST_F(ZipExtractorTest, AFolderStandingAtAFileTargetIsSkipped)
{
    // A folder takes the name the first entry needs. The entry is passed over, the folder stays,
    // and the next entry is still written with a successful result.
    fs::create_directories(dest / "page.htm");
    EXPECT_TRUE(Extract({ZipEntry::File("page.htm", "x"), ZipEntry::File("next.htm", "n")}));
    EXPECT_TRUE(fs::is_directory(dest / "page.htm"));
    EXPECT_EQ(ReadWholeFile(dest / "next.htm"), "n");
}

TEST_F(ZipExtractorTest, ArchivesWithoutEntriesFail)
{
    WriteZip(zip, {});
    CZipExtractor extractor;
    // minizip does not even open the bare 22-byte archive.
    EXPECT_FALSE(extractor.Open(Wide(zip)) && extractor.ExtractAll(Wide(dest), true));
    // With bytes in front (as a self-extracting stub has) it opens, and
    // extraction finds no first entry.
    WriteWholeFile(zip, "stub" + ReadWholeFile(zip));
    // The same extractor is used again, so a failed open must leave it able to open another
    // archive.
    ASSERT_TRUE(extractor.Open(Wide(zip)));
    EXPECT_FALSE(extractor.ExtractAll(Wide(dest), true));
    EXPECT_TRUE(extractor.Close());
}

TEST_F(ZipExtractorTest, DamagedDataFails)
{
    const std::string content(5000, 'k');
    WriteZip(zip, {ZipEntry::File("a.txt", content)});
    std::string bytes = ReadWholeFile(zip);
    // Inside the deflated data, after the 30-byte local header and the name.
    bytes[30 + 5 + 3] ^= 0x55;
    // The name a.txt has 5 bytes, so the data begins at offset 35 and the changed byte, at 38, is
    // its fourth. The headers stay intact, which is why the archive still opens and the error
    // shows up during extraction.
    WriteWholeFile(zip, bytes);
    CZipExtractor extractor;
    ASSERT_TRUE(extractor.Open(Wide(zip)));
    EXPECT_FALSE(extractor.ExtractAll(Wide(dest) + u"/", true));
}

TEST_F(ZipExtractorTest, OpenAndCloseAnswerForWhatIsThere)
{
    CZipExtractor extractor;
    EXPECT_FALSE(extractor.ExtractAll(Wide(dest), true)) << "nothing open";
    EXPECT_TRUE(extractor.Close()) << "nothing open";
    EXPECT_FALSE(extractor.Open(Wide(folder.Path() / "missing.zip")));
    WriteWholeFile(zip, "this is not a zip archive");
    EXPECT_FALSE(extractor.Open(Wide(zip)));

    WriteZip(zip, {ZipEntry::File("a.htm", "a")});
    // Two failed opens came before this one on the same object, and they must not stand in its
    // way.
    ASSERT_TRUE(extractor.Open(Wide(zip)));
    EXPECT_TRUE(extractor.ExtractAll(Wide(dest), true)) << "a destination without its trailing separator";
    EXPECT_EQ(ReadWholeFile(dest / "a.htm"), "a");
    EXPECT_TRUE(extractor.Close());
    EXPECT_TRUE(extractor.Close());
}

TEST(EntryNameTest, SafeNamesStayInsideTheDestination)
{
    for (const char16_t* name : {u"a.htm", u"html/a.htm", u"html\\a.htm", u"a..b.htm", u"..a/b", u"a/..b", u"./a"})
        EXPECT_TRUE(IsSafeEntryName(name)) << ToUtf8(name);
    for (const char16_t* name : {u"", u"/etc/x", u"\\x", u"\\\\server\\share\\x", u"C:x", u"C:\\x", u"..", u"../x",
                                 u"a/../x", u"a\\..\\x", u"a/.."})
        EXPECT_FALSE(IsSafeEntryName(name)) << ToUtf8(name);
    EXPECT_FALSE(IsSafeEntryName(std::u16string(u"a\0/../x", 7)));
}

TEST(FolderOpsTest, CreateFolderPathMakesEveryMissingFolder)
{
    TempFolder folder;
    const std::u16string root = folder.Wide();
    struct Case {
        const char16_t* path;
        // When false, the last piece is a file name and is not created: /a/b/c.htm makes a and a/b
        // but no c.htm.
        bool isFolder;
        bool result;
        std::vector<std::string> tree;
    };
    // A trailing slash leaves an empty last piece. Taken as a folder it gives false, although a
    // and b have been made by then; taken as a file name it is left alone and the result is true.
    const Case cases[] = {
        {u"/a/b/c.htm", false, true, {"a/", "a/b/"}},
        {u"/a/b", true, true, {"a/", "a/b/"}},
        {u"/a/b/", true, false, {"a/", "a/b/"}},  // the empty last piece
        {u"/a//b/c", true, true, {"a/", "a/b/", "a/b/c/"}},
        {u"/a/b/", false, true, {"a/", "a/b/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(CreateFolderPath(root + c.path, c.isFolder), c.result);
        EXPECT_EQ(ListTree(folder.Path()), c.tree);
        // All the paths start with a, so removing it gives the next case an empty folder again.
        fs::remove_all(folder.Path() / "a");
    }
    EXPECT_TRUE(CreateFolderPath(u"single", true)) << "fewer than two pieces";
}

TEST(FolderOpsTest, DeleteFolderTreeRemovesEverythingBelow)
{
    TempFolder folder;
    folder.Write("tree/a.htm", "a");
    // A folder can be removed only when nothing is left in it, so hidden files and empty
    // subfolders have to be found too.
    folder.Write("tree/.hidden", "h");
    folder.Write("tree/sub/deeper/b.htm", "b");
    fs::create_directories(folder.Path() / "tree/empty");
    EXPECT_TRUE(DeleteFolderTree(Wide(folder.Path() / "tree")));
    EXPECT_FALSE(fs::exists(folder.Path() / "tree"));
    EXPECT_FALSE(DeleteFolderTree(Wide(folder.Path() / "tree"))) << "already gone";
    folder.Write("file.htm", "f");
    EXPECT_FALSE(DeleteFolderTree(Wide(folder.Path() / "file.htm")));
    EXPECT_TRUE(fs::exists(folder.Path() / "file.htm"));
}

TEST(FolderOpsTest, DeleteFolderTreeRemovesLinksButNotWhatTheyLeadTo)
{
    TempFolder folder;
    folder.Write("outside/keep.htm", "keep");
    folder.Write("tree/a.htm", "a");
    fs::create_directory_symlink(folder.Path() / "outside", folder.Path() / "tree/dirlink");
    fs::create_symlink(folder.Path() / "outside/keep.htm", folder.Path() / "tree/filelink");
    EXPECT_TRUE(DeleteFolderTree(Wide(folder.Path() / "tree")));
    EXPECT_FALSE(fs::exists(folder.Path() / "tree"));

    fs::create_directory_symlink(folder.Path() / "outside", folder.Path() / "dashboard");
    // With a slash at the end the system would resolve the link to the outside folder. The link
    // itself must go and the folder behind it must stay.
    EXPECT_TRUE(DeleteFolderTree(Wide(folder.Path() / "dashboard") + u"/"));
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "dashboard"));
    // This one file was within reach of both deletions, so its content vouches for both.
    EXPECT_EQ(ReadWholeFile(folder.Path() / "outside/keep.htm"), "keep");
}

// A name deeper or longer than a package may hold refuses the whole
// package, as a broken one is: nothing of it is written.
TEST_F(ZipExtractorTest, DeepOrLongNamesRefuseThePackageWhole)
{
    std::string deepest, tooDeep;
    for (int level = 0; level < 31; ++level)
        deepest += "d/";
    tooDeep = deepest + "d/";
    const struct {
        const char* what;
        std::string name;
        bool extracted;
    } cases[] = {
        {"32 levels", deepest + "page.htm", true},
        {"33 levels", tooDeep + "page.htm", false},
        {"33 levels with empty pieces and backslashes", "d//d\\" + deepest.substr(4) + "d/page.htm", false},
        {"a folder entry 33 levels deep", tooDeep + "d/", false},
        {"1024 bytes", std::string(1015, 'n') + "/page.htm", true},
        {"1025 bytes", std::string(1016, 'n') + "/page.htm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        EXPECT_EQ(Extract({ZipEntry::File("first.htm", "first"), ZipEntry::File(c.name, "deep")}), c.extracted);
        EXPECT_EQ(fs::exists(dest / "first.htm"), c.extracted);
    }
}

// A tree far deeper than any path can name, as a package an earlier
// version took could leave.
void MakeDeepTree(const fs::path& top, int levels)
{
    fs::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    const int file = ::openat(fd, "page.htm", O_WRONLY | O_CREAT, 0644);
    ::close(file);
    ::close(fd);
}

TEST(FolderOpsTest, DeleteFolderTreeRemovesATreeOfAnyDepth)
{
    TempFolder folder;
    MakeDeepTree(folder.Path() / "tree", 5000);  // past PATH_MAX and the descriptor limit
    folder.Write("tree/a.htm", "a");
    EXPECT_TRUE(DeleteFolderTree(Wide(folder.Path() / "tree")));
    EXPECT_FALSE(fs::exists(folder.Path() / "tree"));
}

}  // namespace
