// The running digest over files and folder trees.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "content/file_digest.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Returns the 64 raw bytes, not hex text. The size is passed to the string because a digest may
// contain zero bytes.
std::string Sha512(std::string_view text)
{
    unsigned char out[64];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), out, &size, EVP_sha512(), nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

// What the running digest must give for files of these contents, in order:
// the digest of their digests, empty files left out.
DigestValue Expected(const std::vector<std::string>& contents)
{
    // For {"a", "", "b"} this collects two digests, 128 bytes, and the result is the SHA-512 of
    // those. The empty string is skipped altogether, although it has a digest of its own.
    std::string digests;
    for (const auto& content : contents)
        if (!content.empty())
            digests += Sha512(content);
    DigestValue value;
    const std::string total = Sha512(digests);
    std::copy(total.begin(), total.end(), value.bytes.begin());
    value.length = 64;
    return value;
}

std::u16string Wide(const fs::path& path)
{
    return FromUtf8(path.string());
}

// Finish runs even when AddFolder failed, so value may be filled in either way; only the returned
// flag says whether the whole tree was added.
bool DigestOfFolder(const fs::path& path, DigestValue& value)
{
    CFileDigest digest;
    EXPECT_TRUE(digest.Init("SHA512"));
    const bool added = digest.AddFolder(Wide(path));
    digest.Finish(&value);
    return added;
}

// For trees that must be readable: a failed AddFolder is reported as a test failure, and the value
// is returned all the same.
DigestValue FolderDigest(const fs::path& path)
{
    DigestValue value;
    EXPECT_TRUE(DigestOfFolder(path, value));
    return value;
}

// After a failed Init nothing can be added, yet Finish with no output still succeeds, and the same
// object can be set up again with a known name.
TEST(FileDigestTest, InitKnowsSha512Only)
{
    CFileDigest digest;
    EXPECT_FALSE(digest.Init("NO-SUCH-DIGEST"));
    EXPECT_FALSE(digest.AddFile(u"/etc/hostname")) << "nothing to add to";
    EXPECT_TRUE(digest.Finish(nullptr));
    EXPECT_TRUE(digest.Init("SHA512"));
    EXPECT_TRUE(digest.Finish(nullptr));
}

TEST(FileDigestTest, FilesEnterAsTheirOwnDigestAndEmptyFilesAddNothing)
{
    TempFolder folder;
    // That is 12305 bytes, no multiple of 4096, so the last piece is a short one.
    const std::string big(3 * 4096 + 17, 'q');  // read in several pieces
    folder.Write("big.bin", big);
    folder.Write("small.txt", "hello");
    folder.Write("empty.txt", "");

    CFileDigest digest;
    ASSERT_TRUE(digest.Init("SHA512"));
    EXPECT_TRUE(digest.AddFile(Wide(folder.Path() / "big.bin")));
    // Adding the empty file succeeds although it leaves no trace in the result, so callers cannot
    // tell from the digest that it was there.
    EXPECT_TRUE(digest.AddFile(Wide(folder.Path() / "empty.txt")));
    EXPECT_TRUE(digest.AddFile(Wide(folder.Path() / "small.txt")));
    DigestValue value;
    EXPECT_TRUE(digest.Finish(&value));
    EXPECT_EQ(value, Expected({big, "hello"}));
}

TEST(FileDigestTest, AddFileFailsForWhatIsNotARegularFile)
{
    TempFolder folder;
    fs::create_directory(folder.Path() / "sub");
    // Opening a pipe for reading normally waits for a writer, so AddFile has to refuse it without
    // such a wait or the test would hang.
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe").c_str(), 0600), 0);
    for (const char* name : {"missing.txt", "sub", "pipe"}) {
        // A new digest for each name keeps one failure from influencing the next.
        CFileDigest digest;
        ASSERT_TRUE(digest.Init("SHA512"));
        EXPECT_FALSE(digest.AddFile(Wide(folder.Path() / name))) << name;
        digest.Finish(nullptr);
    }
}

TEST(FileDigestTest, FolderFilesComeInCodeUnitOrderThenSubfolders)
{
    TempFolder folder;
    // The files are written out of order on purpose, so the order of creation cannot pass for the
    // sorted one.
    folder.Write("b.htm", "b");
    folder.Write("A.htm", "A");
    folder.Write("a.htm", "a");
    folder.Write("Z/z.htm", "z");
    folder.Write("B/x.htm", "x");
    folder.Write("B/C/deep.htm", "deep");
    folder.Write("B/y.htm", "y");
    // Upper case sorts before lower case; a subfolder's files come after
    // every file of its parent, and before the next subfolder.
    EXPECT_EQ(FolderDigest(folder.Path()), Expected({"A", "a", "b", "x", "y", "deep", "z"}));
}

TEST(FileDigestTest, NamesBeyondAsciiSortByUtf16CodeUnits)
{
    TempFolder folder;
    // U+FF21 (fullwidth A) and U+1F600 (a surrogate pair, D83D DE00): in
    // UTF-16 the pair sorts first, in UTF-8 bytes it would sort last.
    folder.Write("\xEF\xBC\xA1.htm", "fullwidth");
    // The comparison is D83D against FF21 in UTF-16, which puts the emoji first. By the first
    // UTF-8 byte it would be F0 against EF, and the emoji would come last.
    folder.Write("\xF0\x9F\x98\x80.htm", "emoji");
    EXPECT_EQ(FolderDigest(folder.Path()), Expected({"emoji", "fullwidth"}));
}

// apply changes a small tree that already has a digest; changesDigest says whether the digest must
// differ afterwards.
struct TreeChange {
    const char* name;
    void (*apply)(const TempFolder&);
    bool changesDigest;
};

void PrintTo(const TreeChange& c, std::ostream* os)
{
    *os << c.name;
}

class FolderDigestChangeTest : public ::testing::TestWithParam<TreeChange> {};

TEST_P(FolderDigestChangeTest, ChangesTheDigestOnlyWhenContentOrOrderChanges)
{
    // The contents enter as "page a", "page c", "info", because html sorts before template. The
    // cases below are judged against this sequence.
    TempFolder folder;
    folder.Write("html/a.htm", "page a");
    folder.Write("html/c.htm", "page c");
    folder.Write("template/info.htm", "info");
    const DigestValue before = FolderDigest(folder.Path());
    GetParam().apply(folder);
    EXPECT_EQ(FolderDigest(folder.Path()) == before, !GetParam().changesDigest);
}

const TreeChange kTreeChanges[] = {
    {"AddEmptyFile", [](const TempFolder& f) { f.Write("html/new.htm", ""); }, false},
    {"AddEmptySubfolder", [](const TempFolder& f) { fs::create_directories(f.Path() / "html/empty/deeper"); }, false},
    {"RenameKeepingOrder", [](const TempFolder& f) { fs::rename(f.Path() / "html/c.htm", f.Path() / "html/b.htm"); },
     false},
    {"RenameFolderKeepingOrder", [](const TempFolder& f) { fs::rename(f.Path() / "template", f.Path() / "templates"); },
     false},
    {"ChangeOneByte", [](const TempFolder& f) { f.Write("html/c.htm", "page d"); }, true},
    {"ChangeDeepFile", [](const TempFolder& f) { f.Write("template/info.htm", "inf0"); }, true},
    {"RenameChangingOrder", [](const TempFolder& f) { fs::rename(f.Path() / "html/a.htm", f.Path() / "html/d.htm"); },
     true},
    {"MoveFileUpAFolder", [](const TempFolder& f) { fs::rename(f.Path() / "html/c.htm", f.Path() / "c.htm"); }, true},
    {"AddNonEmptyFile", [](const TempFolder& f) { f.Write("html/new.htm", "x"); }, true},
    {"DeleteFile", [](const TempFolder& f) { fs::remove(f.Path() / "html/a.htm"); }, true},
};

INSTANTIATE_TEST_SUITE_P(Changes, FolderDigestChangeTest, ::testing::ValuesIn(kTreeChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing folder is an error and not the same as an empty one, so a deleted dashboard cannot
// pass as a tree without files.
TEST(FileDigestTest, MissingFolderFails)
{
    TempFolder folder;
    DigestValue value;
    EXPECT_FALSE(DigestOfFolder(folder.Path() / "dashboard", value));
}

TEST(FileDigestTest, LinksAreNeverEnteredAsFolders)
{
    TempFolder folder;
    folder.Write("tree/a.htm", "a");
    // The link points back to its own parent, so a walk that entered it would go round in circles.
    // It is treated as a file instead, and AddFolder fails because its target is not a regular
    // file.
    fs::create_directory_symlink(folder.Path() / "tree", folder.Path() / "tree/loop");
    DigestValue value;
    EXPECT_FALSE(DigestOfFolder(folder.Path() / "tree", value)) << "a link to a folder is no file";

    // remove deletes the link itself, so the tree it points to stays for the second half.
    fs::remove(folder.Path() / "tree/loop");
    folder.Write("outside.htm", "outside");
    fs::create_symlink(folder.Path() / "outside.htm", folder.Path() / "tree/b.htm");
    EXPECT_EQ(FolderDigest(folder.Path() / "tree"), Expected({"a", "outside"})) << "a link to a file is its content";
}

}  // namespace
