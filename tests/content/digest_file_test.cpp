// The digest file format: two seed bytes and the scrambled digest.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "base/text.h"
#include "content/digest_file.h"
#include "content/scramble_table.h"
#include "support/temp_folder.h"

namespace {

// Computes the digest with OpenSSL directly, so the expected value does not depend on the digest
// code of the program. The length becomes 64.
DigestValue Sha512Of(std::string_view text)
{
    DigestValue value;
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), value.bytes.data(), &size, EVP_sha512(), nullptr);
    value.length = size;
    return value;
}

// The folder gives the tests a place for their files, and the fixed digest is what they write and
// expect to read back.
class DigestFileTest : public ::testing::Test {
protected:
    std::u16string PathOf(std::string_view name) const { return FromUtf8((folder.Path() / name).string()); }

    TempFolder folder;
    const DigestValue digest = Sha512Of("dashboard");
};

TEST_F(DigestFileTest, StoresSeedsAndTheScrambledDigestForAnySeeds)
{
    const std::pair<uint8_t, uint8_t> seeds[] = {{0, 0}, {63, 64}, {64, 63}, {255, 255}, {1, 200}, {200, 1}};
    for (const auto& [s0, s1] : seeds) {
        SCOPED_TRACE(testing::Message() << "seeds " << int(s0) << "," << int(s1));
        ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("d.dat"), digest, s0, s1));
        const std::string bytes = folder.Read("d.dat");
        ASSERT_EQ(bytes.size(), 66u);
        EXPECT_EQ(uint8_t(bytes[0]), s0);
        EXPECT_EQ(uint8_t(bytes[1]), s1);
        // Row s0 forwards, row s1 backwards and inverted.
        for (size_t i = 0; i < 64; ++i) {
            const uint8_t expected =
                digest.bytes[i] ^ kScrambleTable[s0 % 64][i % 56] ^ uint8_t(~kScrambleTable[s1 % 64][55 - i % 56]);
            ASSERT_EQ(uint8_t(bytes[2 + i]), expected) << "byte " << i;
        }
        DigestValue read;
        ASSERT_TRUE(ReadDigestFile(PathOf("d.dat"), read));
        EXPECT_EQ(read, digest);
    }
}

TEST_F(DigestFileTest, TwoSeedsGiveTwoFilesThatReadBackTheSameDigest)
{
    ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("a.dat"), digest, 3, 7));
    ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("b.dat"), digest, 9, 40));
    EXPECT_NE(folder.Read("a.dat"), folder.Read("b.dat"));
    DigestValue a;
    DigestValue b;
    ASSERT_TRUE(ReadDigestFile(PathOf("a.dat"), a));
    ASSERT_TRUE(ReadDigestFile(PathOf("b.dat"), b));
    EXPECT_EQ(a, digest);
    EXPECT_EQ(b, digest);
}

// The seeds differ from run to run here, so only the round trip can be checked, not the bytes.
// Eight rounds also write over the same file again and again.
TEST_F(DigestFileTest, RandomSeedsReadBack)
{
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(WriteDigestFile(PathOf("r.dat"), digest));
        DigestValue read;
        ASSERT_TRUE(ReadDigestFile(PathOf("r.dat"), read));
        EXPECT_EQ(read, digest);
    }
}

TEST_F(DigestFileTest, ChangedSeedBytesNoLongerReadBack)
{
    ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("d.dat"), digest, 10, 20));
    const std::string original = folder.Read("d.dat");
    for (size_t seed = 0; seed < 2; ++seed) {
        std::string changed = original;
        // Seeds 10 and 20 become 11 and 21, which select other rows, and the digest unscrambles to
        // other bytes. The file has no checksum of its own, so reading still succeeds and only the
        // comparison shows the change.
        changed[seed] = char(changed[seed] + 1);
        folder.Write("d.dat", changed);
        DigestValue read;
        ASSERT_TRUE(ReadDigestFile(PathOf("d.dat"), read));
        EXPECT_EQ(read.length, 64u);
        EXPECT_FALSE(read == digest) << "seed byte " << seed;
    }
}

TEST_F(DigestFileTest, FilesShorterThanTwoBytesOrMissingDoNotRead)
{
    // Both seed bytes are needed before anything can be unscrambled, so an empty file and a
    // one-byte file fail to read.
    for (const std::string& content : {std::string(), std::string("\x05")}) {
        folder.Write("short.dat", content);
        DigestValue read;
        EXPECT_FALSE(ReadDigestFile(PathOf("short.dat"), read)) << content.size() << " bytes";
    }
    DigestValue read;
    EXPECT_FALSE(ReadDigestFile(PathOf("missing.dat"), read));
    EXPECT_FALSE(ReadDigestFile(FromUtf8(folder.Path().string()), read)) << "a folder";
}

TEST_F(DigestFileTest, ShortFilesReadWithAShortLengthThatNeverMatches)
{
    ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("d.dat"), digest, 1, 2));
    const std::string full = folder.Read("d.dat");
    // The length is what remains after the seeds: 2 bytes give 0, 3 give 1, 34 give 32 and 65 give
    // 63. A caller cannot take a successful read as proof of a whole digest; it has to compare the
    // length too, as operator== does.
    for (size_t size : {2u, 3u, 34u, 65u}) {
        folder.Write("cut.dat", full.substr(0, size));
        DigestValue read;
        ASSERT_TRUE(ReadDigestFile(PathOf("cut.dat"), read)) << size;
        EXPECT_EQ(read.length, size - 2);
        EXPECT_FALSE(read == digest) << size;
        // What is there still unscrambles to the digest's first bytes.
        EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.begin() + read.length, digest.bytes.begin()));
    }
}

TEST_F(DigestFileTest, BytesAfterTheSixtySixthAreIgnored)
{
    ASSERT_TRUE(WriteDigestFileWithSeeds(PathOf("d.dat"), digest, 30, 99));
    // The file has 166 bytes, of which only the seeds and the next 64 count.
    folder.Write("long.dat", folder.Read("d.dat") + std::string(100, 'x'));
    DigestValue read;
    ASSERT_TRUE(ReadDigestFile(PathOf("long.dat"), read));
    EXPECT_EQ(read, digest);
}

TEST_F(DigestFileTest, WritingReplacesALongerFileAndFailsInAMissingFolder)
{
    // The old file is longer than the new one, so bytes left over from it would show in the size.
    folder.Write("d.dat", std::string(200, 'z'));
    ASSERT_TRUE(WriteDigestFile(PathOf("d.dat"), digest));
    EXPECT_EQ(folder.Read("d.dat").size(), 66u);
    EXPECT_FALSE(WriteDigestFile(PathOf("no-such-folder/d.dat"), digest));
}

TEST(DigestValueTest, EqualityComparesLengthAndTheBytesWithinIt)
{
    DigestValue a = Sha512Of("x");
    DigestValue b = a;
    EXPECT_EQ(a, b);
    // Flips one bit in the last byte, which still counts while the length is 64.
    b.bytes[63] ^= 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.length = 63;
    EXPECT_FALSE(a == b);
    // Both lengths are now 63, which covers bytes 0 to 62, so the different values at index 63
    // must not matter.
    a.length = 63;
    a.bytes[63] = 0;
    b.bytes[63] = 1;
    EXPECT_EQ(a, b) << "bytes past the length do not count";
    // Clear has to zero the bytes as well as the length, which the comparison alone would not
    // show: with length 0 no byte counts.
    a.Clear();
    EXPECT_EQ(a.length, 0u);
    EXPECT_TRUE(std::all_of(a.bytes.begin(), a.bytes.end(), [](uint8_t c) { return c == 0; }));
}

}  // namespace
