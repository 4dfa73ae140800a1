#include "credentials/encode_credential.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/settings.h"
#include "orvsr/usercred.h"
#include "support/temp_folder.h"

namespace {

const char kKey1[] = "2B7E151628AED2A6ABF7158809CF4F3C";
const char kIv[] = "000102030405060708090a0b0c0d0e0f";

class EncodeCredentialTest : public ::testing::Test {
protected:
    // The blanks around the second "=" are deliberate input: the settings reader has to accept
    // them, and hex digits in either case.
    void SetUp() override { WriteKeys(std::string("key1=") + kKey1 + "\niv = " + kIv + "\n"); }
    // The path is process-wide, so it is reset before the next test.
    void TearDown() override { SetExePathForTesting({}); }

    void WriteKeys(const std::string& text)
    {
        install_.Write(kSecretSettingsFile, text);
        // No program file is created; just the folder part of this path matters.
        SetExePathForTesting(install_.Wide() + u"/nuvella-connect");
    }

    // Decodes with the same keys, as the receiving side does.
    static std::unique_ptr<orv_usercred_t, decltype(&orv_usercred_free)> Decode(const std::u16string& encoded)
    {
        // The bytes of kKey1 written out by hand, so a mistake in the hex parsing under test
        // cannot cancel itself out here.
        const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                       0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
        const unsigned char iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        orv_usercred_set_keys(key, iv);
        std::string bytes;
        for (const char16_t c : encoded)
            bytes += static_cast<char>(c);  // every test name is Latin-1
        const orv_usercred_sepaesb64dom_param_t param = {'|', '@'};
        auto record = orv_usercred_decodex(ORV_USERCRED_SEPAESB64DOM, bytes.c_str(), &param);
        // Must happen before returning: KeysDoNotStayInTheLibrary expects an encode without keys
        // to fail.
        orv_usercred_set_keys(nullptr, nullptr);
        return {record, &orv_usercred_free};
    }

    TempFolder install_;
};

}  // namespace

TEST_F(EncodeCredentialTest, PutsTheEncryptedPasswordBetweenNameAndRealm)
{
    std::u16string output = u"unchanged";
    ASSERT_TRUE(EncodeCredential(output, u"user1@realm", u"Pa55w"));
    // Five password bytes are padded to one 16-byte AES block, which is 24 characters of Base64;
    // "user1|" and "@realm" add six each, so the realm starts at 6 + 24 = 30.
    ASSERT_EQ(output.size(), 6u + 24u + 6u);
    EXPECT_EQ(output.substr(0, 6), u"user1|");
    EXPECT_EQ(output.substr(30), u"@realm");
    const auto decoded = Decode(output);
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded->username, "user1@realm");
    // Compared inside EXPECT_TRUE, so a failure prints the expression and not the password, as
    // EXPECT_EQ would.
    EXPECT_TRUE(std::string(decoded->password) == "Pa55w");
}

TEST_F(EncodeCredentialTest, ConvertsToWindows1252)
{
    std::u16string output;
    ASSERT_TRUE(EncodeCredential(output, u"j\u00fcrgen@caf\u00e9.example", u"\u20acuro-\u00df"));
    EXPECT_EQ(output.substr(0, 7), u"j\u00fcrgen|");
    EXPECT_EQ(output.substr(31), u"@caf\u00e9.example");
    const auto decoded = Decode(output);
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded->username, "j\xfcrgen@caf\xe9.example");
    EXPECT_TRUE(std::string(decoded->password) == "\x80uro-\xdf");

    // Outside the code page a character becomes "?", as the system conversion does.
    ASSERT_TRUE(EncodeCredential(output, u"\u0142ukasz@realm", u"\u0142"));
    EXPECT_EQ(output.substr(0, 7), u"?ukasz|");
    EXPECT_TRUE(std::string(Decode(output)->password) == "?");
}

TEST_F(EncodeCredentialTest, FailuresLeaveTheOutputAlone)
{
    struct Case {
        std::u16string user;
        std::u16string password;
    };
    // The first name contains the separator itself, and the second password is one byte over the
    // limit. The explicit lengths 7 and 11 keep the embedded NUL, at which a plain literal would
    // end.
    const std::vector<Case> cases = {
        {u"us|er@realm", u"secret"},
        {u"user@realm", std::u16string(256, u'p')},
        // A NUL would cut the password short without anyone noticing.
        {u"user@realm", std::u16string(u"sec\0ret", 7)},
        {std::u16string(u"us\0er@realm", 11), u"secret"},
    };
    for (const auto& c : cases) {
        std::u16string output = u"unchanged";
        EXPECT_FALSE(EncodeCredential(output, c.user, c.password));
        EXPECT_EQ(output, u"unchanged");
    }
    std::u16string output;
    // 255 characters of the code page are 255 bytes: still accepted.
    EXPECT_TRUE(EncodeCredential(output, u"user@realm", std::u16string(255, u'\u00e9')));
}

TEST_F(EncodeCredentialTest, MissingOrMalformedKeysFail)
{
    // In order: nothing, no IV, no key, a key two digits too long, one two digits too short, an IV
    // whose last digit is not hex, a "0x" prefix that still makes 32 characters, and an empty key.
    const std::vector<std::string> settings = {
        "",
        std::string("key1=") + kKey1 + "\n",
        std::string("iv=") + kIv + "\n",
        std::string("key1=") + kKey1 + "00\niv=" + kIv + "\n",
        std::string("key1=") + std::string(kKey1).substr(2) + "\niv=" + kIv + "\n",
        std::string("key1=") + kKey1 + "\niv=" + std::string(kIv).substr(0, 31) + "g\n",
        std::string("key1=0x") + std::string(kKey1).substr(2) + "\niv=" + kIv + "\n",
        std::string("key1=\niv=") + kIv + "\n",
    };
    for (const auto& text : settings) {
        WriteKeys(text);
        std::u16string output = u"unchanged";
        EXPECT_FALSE(EncodeCredential(output, u"user@realm", u"secret")) << text;
        // An empty password must not bypass the key check.
        EXPECT_FALSE(EncodeCredential(output, u"user@realm", u"")) << text;
        EXPECT_EQ(output, u"unchanged");
    }
    SetExePathForTesting(install_.Wide() + u"/elsewhere/nuvella-connect");
    std::u16string output = u"unchanged";
    EXPECT_FALSE(EncodeCredential(output, u"user@realm", u"secret"));
    EXPECT_EQ(output, u"unchanged");
}

TEST_F(EncodeCredentialTest, KeysDoNotStayInTheLibrary)
{
    std::u16string output;
    ASSERT_TRUE(EncodeCredential(output, u"user@realm", u"secret"));
    // Calls the library directly after a successful encode; a null record shows that it has no
    // keys left to work with.
    std::unique_ptr<orv_usercred_t, decltype(&orv_usercred_free)> record(
        orv_usercred_encode(ORV_USERCRED_SEPAESB64DOM, "user@realm", "secret"), &orv_usercred_free);
    EXPECT_FALSE(record);
}
