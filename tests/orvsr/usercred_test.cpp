#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orvsr/usercred.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

const char kKeyHex[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kIvHex[] = "000102030405060708090a0b0c0d0e0f";

// Each pair of digits becomes one byte, so "2b7e" gives 2b and 7e. A last odd digit is ignored,
// and an empty string gives no bytes.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

using Record = std::unique_ptr<orv_usercred_t, decltype(&orv_usercred_free)>;

// Takes ownership of the record. The deleter is a function pointer, so it has to be passed along
// with every record; unique_ptr does not call it for null, so failed calls can be wrapped too.
Record Wrap(orv_usercred_t* record)
{
    return Record(record, &orv_usercred_free);
}

const orv_usercred_sepaesb64dom_param_t kBar = {'|', '@'};

// Literals given here become temporary strings that are gone once the calling statement ends. The
// tests read the record later, so it must not point into its arguments. Both texts are passed as C
// strings and end at their first NUL.
Record EncodeBar(const std::string& user, const std::string& password)
{
    return Wrap(orv_usercred_encodex(ORV_USERCRED_SEPAESB64DOM, user.c_str(), password.c_str(), &kBar));
}

Record DecodeBar(const std::string& encoded)
{
    return Wrap(orv_usercred_decodex(ORV_USERCRED_SEPAESB64DOM, encoded.c_str(), &kBar));
}

// Looks at the alphabet only: an empty text passes, and "=" is accepted at any position.
bool IsBase64(const std::string& text)
{
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
           std::string::npos;
}

class UserCred : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto key = FromHex(kKeyHex);
        const auto iv = FromHex(kIvHex);
        // Both pointers are needed for the result 1. Were this to fail, the fatal assertion would
        // keep the test body from running without keys.
        ASSERT_EQ(orv_usercred_set_keys(key.data(), iv.data()), 1);
    }
    void TearDown() override { orv_usercred_set_keys(nullptr, nullptr); }
};

}  // namespace

TEST_F(UserCred, CipherTextLengthFollowsThePasswordLength)
{
    struct Case {
        size_t passwordLength;
        size_t base64Length;
    };
    const std::vector<Case> cases = {{0, 0},   {1, 24},  {15, 24},   {16, 44},   {31, 44},  {32, 64},
                                     {47, 64}, {48, 88}, {239, 320}, {240, 344}, {255, 344}};
    for (const auto& c : cases) {
        const std::string password(c.passwordLength, 'p');
        const auto record = EncodeBar("user1@realm", password);
        ASSERT_TRUE(record) << c.passwordLength;
        const std::string encoded = record->encoded_username;
        ASSERT_EQ(encoded.size(), std::strlen("user1|@realm") + c.base64Length) << c.passwordLength;
        EXPECT_EQ(encoded.substr(0, 6), "user1|");
        EXPECT_EQ(encoded.substr(encoded.size() - 6), "@realm");
        EXPECT_TRUE(IsBase64(encoded.substr(6, c.base64Length)));
    }
    EXPECT_FALSE(EncodeBar("user1@realm", std::string(256, 'p')));
}

TEST_F(UserCred, PlacesTheRealmAndSeparator)
{
    struct Case {
        const char* user;
        const char* prefix;  // before the base64 text
        const char* suffix;  // after it
    };
    // Exactly one "@" splits off a realm, which starts with that "@" and may be otherwise empty,
    // as in "user1@".
    const std::vector<Case> cases = {
        {"user1@realm", "user1|", "@realm"},
        // Two "@": no realm, the whole name comes first.
        {"user1@corp@realm", "user1@corp@realm|", ""},
        // A separator inside the realm is allowed and kept there.
        {"user1@re|alm", "user1|", "@re|alm"},
        {"user1", "user1|", ""},
        {"", "|", ""},
        {"@realm", "|", "@realm"},
        {"user1@", "user1|", "@"},
    };
    for (const auto& c : cases) {
        const auto record = EncodeBar(c.user, "secret");
        ASSERT_TRUE(record) << c.user;
        const std::string encoded = record->encoded_username;
        const std::string prefix = c.prefix;
        const std::string suffix = c.suffix;
        // "secret" fills one block, so its cipher text takes 24 characters. The size is asserted
        // first because substr throws when its start lies past the end.
        ASSERT_EQ(encoded.size(), prefix.size() + 24 + suffix.size()) << c.user;
        EXPECT_EQ(encoded.substr(0, prefix.size()), prefix) << c.user;
        EXPECT_EQ(encoded.substr(prefix.size() + 24), suffix) << c.user;
        EXPECT_TRUE(IsBase64(encoded.substr(prefix.size(), 24))) << c.user;
        EXPECT_STREQ(record->username, c.user);
        EXPECT_TRUE(std::strcmp(record->password, "secret") == 0);
    }
}

TEST_F(UserCred, EmptyPasswordLeavesOutTheCipherText)
{
    // The separator stays even with nothing behind it, and decoding reads that as an empty
    // password.
    const auto record = EncodeBar("user1@realm", "");
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->encoded_username, "user1|@realm");
    const auto decoded = DecodeBar("user1|@realm");
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded->username, "user1@realm");
    EXPECT_STREQ(decoded->password, "");
}

TEST_F(UserCred, SeparatorInTheLocalPartFails)
{
    // Encoding "us|er" would put two separators ahead of the realm and leave the end of the local
    // part unclear. The rule holds for an empty password as well, where there is no cipher text to
    // confuse.
    EXPECT_FALSE(EncodeBar("us|er@realm", "secret"));
    EXPECT_FALSE(EncodeBar("us|er@realm", ""));
    // Without a realm the whole name is the local part.
    EXPECT_FALSE(EncodeBar("user@corp@re|alm", "secret"));
    EXPECT_FALSE(EncodeBar("user|", "secret"));
}

TEST_F(UserCred, DefaultFormsUseTabAndTheirOwnRealmRule)
{
    auto realm = Wrap(orv_usercred_encode(ORV_USERCRED_SEPAESB64DOM, "user@realm", "secret"));
    ASSERT_TRUE(realm);
    std::string encoded = realm->encoded_username;
    EXPECT_EQ(encoded.substr(0, 5), "user\t");
    // The cipher text starts after the five characters of "user" and the tab, and takes 24, so the
    // realm begins at 29.
    EXPECT_EQ(encoded.substr(5 + 24), "@realm");

    // Type 0 has no realm: "@" is an ordinary character of the local part.
    auto plain = Wrap(orv_usercred_encode(ORV_USERCRED_SEPAESB64, "user@realm", "secret"));
    ASSERT_TRUE(plain);
    encoded = plain->encoded_username;
    EXPECT_EQ(encoded.substr(0, 11), "user@realm\t");
    EXPECT_EQ(encoded.size(), 11u + 24u);
    // The cipher text does not depend on the form.
    EXPECT_EQ(encoded.substr(11), std::string(realm->encoded_username).substr(5, 24));

    EXPECT_FALSE(Wrap(orv_usercred_encode(ORV_USERCRED_SEPAESB64, "us\ter", "secret")));
    const orv_usercred_sepaesb64_param_t comma = {','};
    // The realm-free form takes a parameter with a separator only. With an empty password that
    // separator ends the encoded name.
    auto custom = Wrap(orv_usercred_encodex(ORV_USERCRED_SEPAESB64, "user@realm", "", &comma));
    ASSERT_TRUE(custom);
    EXPECT_STREQ(custom->encoded_username, "user@realm,");
}

TEST_F(UserCred, EveryFailureIsANullRecord)
{
    const auto bad = static_cast<orv_usercred_type_t>(2);
    const orv_usercred_sepaesb64dom_param_t param = {'|', '@'};
    EXPECT_FALSE(Wrap(orv_usercred_encode(bad, "user", "secret")));
    EXPECT_FALSE(Wrap(orv_usercred_encodex(bad, "user", "secret", &param)));
    EXPECT_FALSE(Wrap(orv_usercred_decode(bad, "user")));
    EXPECT_FALSE(Wrap(orv_usercred_decodex(bad, "user", &param)));
    EXPECT_FALSE(Wrap(orv_usercred_encode(static_cast<orv_usercred_type_t>(-1), "user", "secret")));

    EXPECT_FALSE(Wrap(orv_usercred_encode(ORV_USERCRED_SEPAESB64, nullptr, "secret")));
    EXPECT_FALSE(Wrap(orv_usercred_encode(ORV_USERCRED_SEPAESB64, "user", nullptr)));
    EXPECT_FALSE(Wrap(orv_usercred_encodex(ORV_USERCRED_SEPAESB64DOM, "user", "secret", nullptr)));
    EXPECT_FALSE(Wrap(orv_usercred_decode(ORV_USERCRED_SEPAESB64DOM, nullptr)));
    EXPECT_FALSE(Wrap(orv_usercred_decodex(ORV_USERCRED_SEPAESB64DOM, "user", nullptr)));
    // A NUL separator would cut the name short.
    const orv_usercred_sepaesb64dom_param_t nul = {'\0', '@'};
    EXPECT_FALSE(Wrap(orv_usercred_encodex(ORV_USERCRED_SEPAESB64DOM, "user", "secret", &nul)));

    // Without keys nothing is encoded or decoded.
    orv_usercred_set_keys(nullptr, nullptr);
    EXPECT_FALSE(EncodeBar("user@realm", "secret"));
    EXPECT_FALSE(DecodeBar("user|@realm"));
    const auto key = FromHex(kKeyHex);
    // Half a pair is reported as 0 and must not count as keys: the encoding after it still fails.
    EXPECT_EQ(orv_usercred_set_keys(key.data(), nullptr), 0);
    EXPECT_FALSE(EncodeBar("user@realm", "secret"));

    orv_usercred_free(nullptr);
}

TEST_F(UserCred, DecodeGivesBackWhatWasEncoded)
{
    // Holds every byte value but NUL, which would end the C string. At 255 bytes it is also the
    // longest password allowed.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"user1@realm", "secret"},
        {"user1@realm", std::string(15, 'x')},
        {"user1@realm", std::string(16, 'x')},
        {"user1@realm", all},
        {"user1@corp@realm", "p@ss|word"},
        {"user1@re|alm", "secret"},
        {"", "secret"},
        {"user1", "\xe9t\xe9"},
        {"user1@realm", ""},
        {"@", "x"},
    };
    for (const auto& [user, password] : cases) {
        const auto encoded = EncodeBar(user, password);
        ASSERT_TRUE(encoded) << user;
        const auto decoded = DecodeBar(encoded->encoded_username);
        ASSERT_TRUE(decoded) << user;
        EXPECT_EQ(decoded->username, user);
        EXPECT_TRUE(decoded->password == password) << "password of " << user;
        // The decoded record also keeps the encoded name it was made from, byte for byte.
        EXPECT_STREQ(decoded->encoded_username, encoded->encoded_username);
    }
    // The same initialisation vector every time: equal passwords, equal names.
    EXPECT_STREQ(EncodeBar("a@b", "secret")->encoded_username, EncodeBar("a@b", "secret")->encoded_username);
}

TEST_F(UserCred, DecodeTakesNamesApart)
{
    struct Case {
        const char* encoded;
        const char* username;
    };
    // A name without a separator is taken whole, realm included, and yields an empty password
    // instead of a failure.
    const std::vector<Case> cases = {
        {"plainuser", "plainuser"},
        {"plain@realm", "plain@realm"},
        {"user1|", "user1"},
        {"user1|@realm", "user1@realm"},
        // The "@" marks the realm only after the separator.
        {"us@er|", "us@er"},
        {"|", ""},
    };
    for (const auto& c : cases) {
        const auto decoded = DecodeBar(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded;
        EXPECT_STREQ(decoded->username, c.username);
        EXPECT_STREQ(decoded->password, "");
        EXPECT_STREQ(decoded->encoded_username, c.encoded);
    }
}

TEST_F(UserCred, DecodeRefusesALengthByteThatDoesNotMatch)
{
    // A 16-byte password gives two blocks; its first block alone still says 16.
    const auto full = EncodeBar("user", std::string(16, 'k'));
    ASSERT_TRUE(full);
    // "user" has no realm, so everything after the five characters "user|" is cipher text: 44
    // characters for 32 bytes.
    const std::string cipherText = std::string(full->encoded_username).substr(5);
    unsigned char cipher[32];
    ASSERT_EQ(orv_base64_decode(cipherText.data(), cipherText.size(), cipher, sizeof cipher, nullptr), 32u);
    char firstBlock[24];
    // In CBC mode the first block depends only on the key and the initialisation vector, so it
    // decrypts correctly alone. Its length byte of 16 calls for 32 bytes while only 16 are there,
    // and that mismatch has to be noticed.
    ASSERT_EQ(orv_base64_encode(cipher, 16, firstBlock, sizeof firstBlock, nullptr), 24u);
    // The buffer has no terminator, hence the explicit length.
    EXPECT_FALSE(DecodeBar("user|" + std::string(firstBlock, 24)));

    // Lengths that are not whole blocks, or more than the largest.
    EXPECT_FALSE(DecodeBar("user|AAAA"));
    // 40 characters end on a whole base64 group but give 30 bytes, which is not a multiple of 16.
    EXPECT_FALSE(DecodeBar("user|" + cipherText.substr(0, 40)));
    // 364 characters decode to 273 bytes, more than the 256 that the longest password needs.
    EXPECT_FALSE(DecodeBar("user|" + std::string(364, 'A') + "@realm"));
}

// The cipher bytes are exactly what the openssl tool makes of the same block.
TEST_F(UserCred, CipherBytesMatchTheOpensslTool)
{
    TempFolder folder;
    for (const size_t length : {1u, 5u, 15u, 16u, 17u, 100u, 255u}) {
        std::string password;
        for (size_t i = 0; i < length; ++i)
            password += static_cast<char>('!' + (i * 7) % 90);
        const auto record = EncodeBar("user1@realm", password);
        ASSERT_TRUE(record);
        const std::string encoded = record->encoded_username;
        // Cuts off "user1|" in front and "@realm" behind, six characters each.
        const std::string cipherText = encoded.substr(6, encoded.size() - 6 - 6);

        // Rounds down to a multiple of 16 and adds a block, which leaves room for the length byte:
        // 15 gives 16, 16 gives 32 and 100 gives 112.
        const size_t padlen = (length & ~size_t{15}) + 16;
        std::string block(padlen, '\0');
        // The block is the length byte, the password and zero bytes up to the end. The replacement
        // swaps equally many bytes, so the size stays at padlen.
        block[0] = static_cast<char>(length);
        block.replace(1, length, password);
        const auto plainFile = folder.Write("block.bin", block);
        const auto cipherFile = folder.Path() / "cipher.bin";
        // The block is already a multiple of 16, and without "-nopad" the tool would append a
        // further block of its own. "-K" and "-iv" hand over the raw values, so no key is derived
        // from a passphrase.
        ASSERT_TRUE(RunTool({"openssl", "enc", "-aes-128-cbc", "-nopad", "-K", kKeyHex, "-iv", kIvHex, "-in",
                             plainFile.string(), "-out", cipherFile.string()}))
            << "openssl could not run";
        const std::string expected = ReadWholeFile(cipherFile);
        ASSERT_EQ(expected.size(), padlen);

        // 256 bytes hold the largest case, a 255-character password with its length byte.
        unsigned char cipher[256];
        size_t full = 0;
        const size_t n = orv_base64_decode(cipherText.data(), cipherText.size(), cipher, sizeof cipher, &full);
        ASSERT_EQ(n, padlen);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher), n), expected) << "length " << length;
        // And the base64 text is coreutils' text of those bytes.
        const auto cipherB64 = RunTool({"base64", "-w", "0", cipherFile.string()});
        ASSERT_TRUE(cipherB64);
        EXPECT_EQ(cipherText, *cipherB64);
    }
}
