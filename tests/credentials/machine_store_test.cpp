/*
 * Tests a registry-like store that keeps each key in a file of its own, the private file helpers,
 * and encryption under a key that belongs to the machine. The store tests write through a key
 * handle, flush it, and then reopen the key or look at the folder, so they check what reached the
 * disk. The protection tests produce a blob with one call and try to open it with changed bytes,
 * changed entropy or another machine's key. Each test works in its own temporary folder, apart
 * from the naming test, which touches no files.
 */
#include "platform/machine_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/protect.h"
#include "store_test_support.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string Text(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(MachineStore, KeyPathsBecomeFileNames)
{
    // KeyFile just computes a path, so this folder need not exist.
    const MachineStore store("/store");
    // Backslashes separate parts, empty parts are dropped, and the rest is lowercased and joined
    // with dots. Other characters become "%" and four hex digits of the code unit, so "." is %002e
    // and cannot be confused with a separator: "a\b" gives a.b.reg, "a.b" gives a%002eb.reg. An
    // empty path means that the key has no valid name, as with no parts at all or 201 characters.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"Software\\Orvanis\\NVxConnect", "/store/software.orvanis.nvxconnect.reg"},
        {u"SOFTWARE\\orvanis\\nvxconnect", "/store/software.orvanis.nvxconnect.reg"},
        {u"\\Software\\\\Orvanis\\", "/store/software.orvanis.reg"},
        // Nothing in a key name can climb out of the folder or meet another key.
        {u"a.b", "/store/a%002eb.reg"},
        {u"..\\..\\etc", "/store/%002e%002e.%002e%002e.etc.reg"},
        {u"a/b", "/store/a%002fb.reg"},
        {u"Z\u00fcrich", "/store/z%00fcrich.reg"},
        {u"", ""},
        {u"\\\\", ""},
        {std::u16string(201, u'k'), ""},
    };
    for (const auto& [path, file] : cases)
        EXPECT_EQ(store.KeyFile(path).string(), file);
}

TEST(MachineStore, ValuesKeepTheirTypesAndBytes)
{
    TempFolder folder;
    const MachineStore store(folder.Path() / "store");
    // Opening a key never creates it; here even the store folder is still missing.
    EXPECT_FALSE(store.OpenKey(u"Software\\Test"));
    {
        // The inner block closes this handle, so the reads below come from a newly opened key.
        auto key = store.CreateKey(u"Software\\Test");
        ASSERT_TRUE(key);
        // The length is given because the text starts with a NUL and would otherwise be empty.
        const auto blob = Bytes(std::string("\0\x01\xff", 3));
        const auto dword = Bytes(std::string("\x2a\0\0\0", 4));
        EXPECT_TRUE(key->SetValue(u"blob", REG_BINARY, blob.data(), blob.size()));
        EXPECT_TRUE(key->SetValue(u"number", REG_DWORD, dword.data(), dword.size()));
        // A null pointer is allowed when the size is 0, and the value exists afterwards, unlike a
        // missing one.
        EXPECT_TRUE(key->SetValue(u"empty", REG_BINARY, nullptr, 0));
        // Same name with other letter case: replaced.
        EXPECT_TRUE(key->SetValue(u"BLOB", REG_BINARY, blob.data(), 2));
        EXPECT_TRUE(key->Flush());
    }
    const auto key = store.OpenKey(u"software\\test");
    ASSERT_TRUE(key);
    std::uint8_t buffer[8] = {};
    std::uint32_t type = 0;
    std::size_t size = 0;
    // Finds the value under a third spelling, with the two bytes of the last write and not the
    // three of the first.
    ASSERT_TRUE(key->QueryValue(u"Blob", type, buffer, sizeof buffer, size));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(Text({buffer, size}), std::string("\0\x01", 2));
    ASSERT_TRUE(key->QueryValue(u"number", type, buffer, sizeof buffer, size));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    ASSERT_TRUE(key->QueryValue(u"empty", type, buffer, sizeof buffer, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(key->QueryValue(u"missing", type, buffer, sizeof buffer, size));
    // Too large for the buffer: fails, but tells the size.
    ASSERT_FALSE(key->QueryValue(u"number", type, buffer, 3, size));
    EXPECT_EQ(size, 4u);
}

TEST(MachineStore, FilesAreForRootOnly)
{
    TempFolder folder;
    const auto path = folder.Path() / "parent" / "store";
    // Even with a permissive umask, and over a folder someone made too open.
    const mode_t saved = ::umask(0);
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0777);
    const MachineStore store(path);
    // The umask belongs to the whole process. It is restored before the first ASSERT, which could
    // return early and leave later tests running with 0.
    auto key = store.CreateKey(u"Software\\Test");
    ::umask(saved);
    ASSERT_TRUE(key);
    const auto value = Bytes("abc");
    ASSERT_TRUE(key->SetValue(u"v", REG_BINARY, value.data(), value.size()));
    ASSERT_TRUE(key->Flush());
    // Creating a key tightens a folder that already exists, here from 0777 to 0700.
    EXPECT_EQ(ModeOf(path), 0700u);
    const auto files = Snapshot(path);
    // A single entry also shows that writing left no temporary file beside the key.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "software.test.reg");
    EXPECT_EQ(files.begin()->second.mode, 0600u);
}

TEST(MachineStore, CreateStartsAfreshOverAnUnreadableKey)
{
    TempFolder folder;
    const MachineStore store(folder.Path());
    folder.Write("software.test.reg", "not a key file");
    EXPECT_FALSE(store.OpenKey(u"Software\\Test"));
    auto key = store.CreateKey(u"Software\\Test");
    ASSERT_TRUE(key);
    std::uint32_t type = 0;
    std::size_t size = 0;
    EXPECT_FALSE(key->QueryValue(u"v", type, nullptr, 0, size));
    // CreateKey has already replaced the bad file on disk, before any Flush.
    EXPECT_TRUE(store.OpenKey(u"Software\\Test"));

    // A truncated file, or one with trailing bytes, is unreadable too.
    const auto value = Bytes("abcdef");
    ASSERT_TRUE(key->SetValue(u"v", REG_BINARY, value.data(), value.size()));
    ASSERT_TRUE(key->Flush());
    const std::string good = folder.Read("software.test.reg");
    // One byte short, one byte too many, and just the first eight bytes: the length has to match
    // exactly for a key to open.
    for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", good.substr(0, 8)}) {
        folder.Write("software.test.reg", bad);
        EXPECT_FALSE(store.OpenKey(u"Software\\Test"));
    }
}

TEST(MachineStore, DeleteRemovesOnlyThatKey)
{
    TempFolder folder;
    const MachineStore store(folder.Path());
    ASSERT_TRUE(store.CreateKey(u"A"));
    ASSERT_TRUE(store.CreateKey(u"B"));
    // Deletion ignores letter case too, and a second attempt reports that nothing was there.
    EXPECT_TRUE(store.DeleteKey(u"a"));
    EXPECT_FALSE(store.OpenKey(u"A"));
    EXPECT_TRUE(store.OpenKey(u"B"));
    EXPECT_FALSE(store.DeleteKey(u"A"));
}

TEST(MachineStore, ReplacingAFileLeavesNoTemporaryBehind)
{
    TempFolder folder;
    const auto file = folder.Path() / "f.bin";
    // The last content is empty, so replacing must also shrink a file and not leave the tail of
    // "second, longer".
    for (const std::string content : {"first", "second, longer", ""})
        ASSERT_TRUE(WritePrivateFile(file, Bytes(content), true));
    EXPECT_EQ(folder.Read("f.bin"), "");
    // Without replace an existing file stays as it was.
    EXPECT_FALSE(WritePrivateFile(file, Bytes("other"), false));
    EXPECT_EQ(folder.Read("f.bin"), "");
    EXPECT_EQ(Snapshot(folder.Path()).size(), 1u);

    std::vector<std::uint8_t> bytes;
    // The second argument is the largest size accepted. An empty file fits a limit of 0, while the
    // five bytes written next exceed a limit of 4.
    EXPECT_TRUE(ReadPrivateFile(file, 0, bytes));
    ASSERT_TRUE(WritePrivateFile(file, Bytes("12345"), true));
    EXPECT_FALSE(ReadPrivateFile(file, 4, bytes));
    std::filesystem::create_symlink(file, folder.Path() / "link");
    // Refused for being a symbolic link: its target has five bytes, well under the limit of 100.
    EXPECT_FALSE(ReadPrivateFile(folder.Path() / "link", 100, bytes));
}

class Protection : public ::testing::Test {
protected:
    Protection() : protection_(folder_.Path() / "store") {}

    // Uses EXPECT since ASSERT cannot return from a function with a result; a failed call is
    // reported, but the test goes on with whatever blob it has.
    std::vector<std::uint8_t> Protect(const std::string& data, const std::string& entropy)
    {
        std::vector<std::uint8_t> blob;
        EXPECT_TRUE(protection_.Protect(Bytes(data), u"NVXClient", Bytes(entropy), blob));
        return blob;
    }
    // Assigns data on success alone, which lets EveryChangedByteFails check for "untouched" at its
    // end.
    bool Unprotect(const std::vector<std::uint8_t>& blob, const std::string& entropy, std::string& data)
    {
        SecretBytes out;
        if (!protection_.Unprotect(blob, Bytes(entropy), out))
            return false;
        data.assign(out.begin(), out.end());
        return true;
    }

    // Declared before protection_, whose constructor argument is built from this folder's path.
    TempFolder folder_;
    MachineProtection protection_;
};

TEST_F(Protection, RoundTripsUnderTheSameEntropy)
{
    for (const std::string& data : {std::string(), std::string("secret"), std::string(5000, 's')}) {
        for (const std::string& entropy : {std::string(), std::string(32, 'e')}) {
            const auto blob = Protect(data, entropy);
            std::string back;
            ASSERT_TRUE(Unprotect(blob, entropy, back));
            EXPECT_TRUE(back == data);
        }
    }
    // Equal input gives different blobs, so stored blobs do not reveal that two secrets are the
    // same.
    EXPECT_NE(Protect("secret", "e"), Protect("secret", "e"));
    EXPECT_EQ(ModeOf(protection_.KeyFile()), 0600u);
    EXPECT_EQ(ModeOf(protection_.KeyFile().parent_path()), 0700u);
    EXPECT_EQ(std::filesystem::file_size(protection_.KeyFile()), 32u);
}

TEST_F(Protection, EveryChangedByteFails)
{
    const std::string entropy(32, 'e');
    const auto blob = Protect("secret", entropy);
    std::string back = "untouched";
    // Flips the lowest bit of one byte at a time. No byte of the blob may be ignored, or damage
    // there would pass unnoticed.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        auto damaged = blob;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(Unprotect(damaged, entropy, back)) << "byte " << i;
    }
    for (std::size_t size = 0; size < blob.size(); ++size)
        EXPECT_FALSE(Unprotect({blob.begin(), blob.begin() + size}, entropy, back)) << "size " << size;
    auto longer = blob;
    longer.push_back(0);
    EXPECT_FALSE(Unprotect(longer, entropy, back));
    // Entropy that is shorter, then of equal length with a different last character, then absent.
    EXPECT_FALSE(Unprotect(blob, std::string(31, 'e'), back));
    EXPECT_FALSE(Unprotect(blob, std::string(31, 'e') + "f", back));
    EXPECT_FALSE(Unprotect(blob, "", back));
    EXPECT_EQ(back, "untouched");
}

TEST_F(Protection, OnlyTheMachineThatProtectedCanUnprotect)
{
    const auto blob = Protect("secret", "e");
    std::string back;

    TempFolder otherFolder;
    const MachineProtection other(otherFolder.Path());
    SecretBytes out;
    // No key there: fails, and makes none.
    EXPECT_FALSE(other.Unprotect(blob, Bytes("e"), out));
    EXPECT_FALSE(std::filesystem::exists(other.KeyFile()));
    // Its own key: still fails.
    std::vector<std::uint8_t> otherBlob;
    // Protecting makes the key file on first use, whereas Unprotect above must not: a fresh key
    // could never open an existing blob.
    ASSERT_TRUE(other.Protect(Bytes("x"), u"", {}, otherBlob));
    EXPECT_FALSE(other.Unprotect(blob, Bytes("e"), out));

    // A key file of the wrong size is no key.
    folder_.Write("store/machine.key", std::string(31, 'k'));
    EXPECT_FALSE(Unprotect(blob, "e", back));
    std::vector<std::uint8_t> ignored;
    // Protect fails here as well, and does not succeed under a newly made key.
    EXPECT_FALSE(protection_.Protect(Bytes("x"), u"", {}, ignored));
}
