#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "orvsr/usercred.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

// The pointer is borrowed from the string, so it is valid only while that string lives and is
// unchanged.
const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string Encode(const std::string& in)
{
    size_t full = 0;
    orv_base64_encode(Bytes(in), in.size(), nullptr, 0, &full);
    std::string out(full, '\0');
    // The string is cut to the returned count, not to the first pass's length, so a disagreement
    // between the two calls shows up as wrong text.
    const size_t written = orv_base64_encode(Bytes(in), in.size(), out.data(), out.size(), nullptr);
    out.resize(written);
    return out;
}

std::string Decode(const std::string& in)
{
    size_t full = 0;
    orv_base64_decode(in.data(), in.size(), nullptr, 0, &full);
    std::string out(full, '\0');
    const size_t written =
        orv_base64_decode(in.data(), in.size(), reinterpret_cast<unsigned char*>(out.data()), out.size(), nullptr);
    out.resize(written);
    return out;
}

}  // namespace

TEST(Base64, EncodesKnownTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"f", "Zg=="},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(Encode(in), expected) << in;
}

TEST(Base64, EncodeWritesOnlyWholeGroupsThatFit)
{
    struct Case {
        std::string in;
        size_t osz;
        std::string written;
        size_t full;
    };
    const std::vector<Case> cases = {
        {"abc", 3, "", 4},          {"abc", 4, "YWJj", 4},          {"a", 3, "", 4},        {"abcd", 7, "YWJj", 8},
        {"abcd", 8, "YWJjZA==", 8}, {"abcdefg", 9, "YWJjZGVm", 12}, {"abcdefg", 0, "", 12},
    };
    for (const auto& c : cases) {
        std::string out(16, '#');
        size_t full = 0;
        const size_t n = orv_base64_encode(Bytes(c.in), c.in.size(), out.data(), c.osz, &full);
        EXPECT_EQ(out.substr(0, n), c.written) << c.in << " osz " << c.osz;
        EXPECT_EQ(full, c.full) << c.in;
        // Nothing is written past what was counted, not even a terminator.
        EXPECT_EQ(out.substr(n), std::string(16 - n, '#'));
    }
    // The full length is optional.
    char out[4];
    EXPECT_EQ(orv_base64_encode(Bytes("abc"), 3, out, sizeof out, nullptr), 4u);
}

TEST(Base64, DecodesAsTheReceivingSideDoes)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // "YQ=A" reads as 24, 16, 63, 0, which makes the bytes 61 0f c0. The "=" in the third place
    // removes 0f, but the last place is no "=", so c0 stays.
    const std::vector<Case> cases = {
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"Zm9vYmFy", "foobar"},
        {"", ""},
        // Missing positions read as "A", so no padding means whole groups.
        {"YQ", std::string("a\0\0", 3)},
        {"YWJjZA", std::string("abcd\0\0", 6)},
        // Nothing is rejected: every stray character is worth 63.
        {"****", "\xff\xff\xff"},
        {"-_.@", "\xff\xff\xff"},
        {"////", "\xff\xff\xff"},
        // "=" in the third place drops the second byte only when it is there.
        {"YQ=A", std::string("a\xc0", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.in), c.out) << c.in;
}

TEST(Base64, DecodeDropsBytesPastTheBufferButCountsThem)
{
    unsigned char out[8] = {};
    size_t full = 0;
    // Unlike the encoder, the decoder may stop inside a group: "foob" is one whole group and the
    // first byte of the next.
    EXPECT_EQ(orv_base64_decode("Zm9vYmFy", 8, out, 4, &full), 4u);
    EXPECT_EQ(full, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "foob");
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(orv_base64_decode("YQ==", 4, out, 0, &full), 0u);
    EXPECT_EQ(full, 1u);
}

// Our encoder against coreutils, and back again, for inputs of every length
// across several groups and some long ones.
TEST(Base64, MatchesCoreutilsOnRandomInputs)
{
    TempFolder folder;
    // The fixed seed gives the same bytes on every run, so a failing length can be repeated.
    std::mt19937 random(20240611);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 48; ++n)
        lengths.push_back(n);
    for (size_t n : {63u, 64u, 65u, 255u, 256u, 257u, 1000u, 4096u, 10001u})
        lengths.push_back(n);
    for (const size_t length : lengths) {
        std::string input(length, '\0');
        for (auto& c : input)
            c = static_cast<char>(random() & 0xFF);
        const auto file = folder.Write("input.bin", input);
        // Without "-w 0" the tool would break its output into lines, and longer inputs would not
        // match.
        const auto expected = RunTool({"base64", "-w", "0", file.string()});
        ASSERT_TRUE(expected) << "base64 could not run";
        const std::string encoded = Encode(input);
        EXPECT_EQ(encoded, *expected) << "length " << length;
        EXPECT_EQ(Decode(encoded), input) << "length " << length;
    }
}
