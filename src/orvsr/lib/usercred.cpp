/*
 * Hides an encrypted password inside a user name and takes it out again. The encode and decode
 * entry points first resolve the type into a separator and a domain character, then share one
 * encoder and one decoder. The encrypted block holds a length byte, the password and zero fill;
 * its base64 text stands between separator and realm. Both directions use the file-wide key and
 * vector, so orv_usercred_set_keys must have succeeded before. Failure paths free the partial
 * record, so a caller gets a complete record or null.
 */
#include "orvsr/usercred.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdlib.h>
#include <string.h>

namespace {

// Encoder and decoder must agree on these two; after a change here, names encoded with the old
// defaults no longer decode with the default calls.
const char kDefaultSepChar = '\t';
const char kDefaultDomChar = '@';
const size_t kMaxBlock = 256;  // (255 with its low bits cleared) + 16

unsigned char g_key1[ORV_USERCRED_KEY_SIZE];
unsigned char g_iv[ORV_USERCRED_KEY_SIZE];
// Set only once both arrays are filled. Encoding and decoding test this flag, not the contents of
// the arrays.
int g_keysSet = 0;

void ClearKeys()
{
    // OPENSSL_cleanse rather than memset, which the compiler may drop when the memory is not read
    // again.
    OPENSSL_cleanse(g_key1, sizeof g_key1);
    OPENSSL_cleanse(g_iv, sizeof g_iv);
    g_keysSet = 0;
}

// Takes a length, so it can copy part of a string. Length 0 gives an allocated empty string, not
// null; null means that memory ran out.
char* CopyBytes(const char* text, size_t length)
{
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy)
        return nullptr;
    if (length)
        memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeString(char* text)
{
    if (!text)
        return;
    // The wipe reaches only to the first NUL, so a string kept in a record must hold nothing after
    // it.
    OPENSSL_cleanse(text, strlen(text));
    free(text);
}

orv_usercred_t* NewRecord()
{
    // Zeroed, so that orv_usercred_free can take a record whose strings are only partly set.
    return static_cast<orv_usercred_t*>(calloc(1, sizeof(orv_usercred_t)));
}

// One pass of AES-128-CBC under key1 from iv, without padding: the same
// bytes as the low-level CBC call for whole blocks.
bool RunCipher(bool encrypt, const unsigned char* in, size_t size, unsigned char* out)
{
    // With padding off, a partial block could not be completed. The upper limit matches the stack
    // buffers of both callers.
    if (size == 0 || size % 16 != 0 || size > kMaxBlock)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int produced = 0;
    int finalPart = 0;
    // Each step runs only if the one before succeeded. Key and vector are loaded anew on each
    // call, so no chaining state passes from one name to the next.
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, g_key1, g_iv, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out, &produced, in, static_cast<int>(size)) == 1 &&
                    EVP_CipherFinal_ex(ctx, out + produced, &finalPart) == 1 &&
                    static_cast<size_t>(produced + finalPart) == size;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// Builds local name, separator, base64 text, realm. With domain character "@" and a five-letter
// password, "ann@lab" becomes "ann", the separator, 24 characters and "@lab".
orv_usercred_t* EncodeSepAesB64(const char* username, const char* password, char sepchar, char domchar)
{
    // A NUL separator would cut the encoded name short.
    if (!username || !password || sepchar == '\0' || !g_keysSet)
        return nullptr;
    const size_t unl = strlen(username);
    const size_t pwl = strlen(password);
    // The length has to fit the single length byte at the head of the block.
    if (pwl > ORV_USERCRED_MAX_PASSWORD)
        return nullptr;

    orv_usercred_t* record = NewRecord();
    if (!record)
        return nullptr;
    record->username = CopyBytes(username, unl);
    record->password = CopyBytes(password, pwl);
    if (!record->username || !record->password) {
        orv_usercred_free(record);
        return nullptr;
    }

    // Length byte plus password, rounded up to whole blocks: 15 characters give 16 bytes, 16 give
    // 32, 255 give 256.
    const size_t padlen = (pwl & ~static_cast<size_t>(15)) + 16;

    // The realm starts at the domain character only when it occurs exactly once.
    const char* realm = nullptr;
    if (domchar != '\0') {
        const char* first = strchr(username, domchar);
        if (first && !strchr(first + 1, domchar))
            realm = first;
    }
    const size_t localLength = realm ? static_cast<size_t>(realm - username) : unl;
    const size_t realmLength = unl - localLength;
    // Without a realm the local part is the whole name, so one test covers both rules.
    if (memchr(username, sepchar, localLength)) {
        // The decoder cuts at the first separator, so one inside the local name would split it too
        // early. One in the realm does no harm, as it comes later.
        orv_usercred_free(record);
        return nullptr;
    }

    // An empty password writes no cipher text at all. Otherwise 16 bytes take 24 characters and
    // 256 take 344.
    const size_t b64Length = pwl ? 4 * ((padlen + 2) / 3) : 0;
    char* encoded = static_cast<char*>(malloc(localLength + 1 + b64Length + realmLength + 1));
    if (!encoded) {
        orv_usercred_free(record);
        return nullptr;
    }
    size_t at = 0;
    memcpy(encoded + at, username, localLength);
    at += localLength;
    encoded[at++] = sepchar;

    if (pwl) {
        unsigned char block[kMaxBlock];
        unsigned char cipher[kMaxBlock];
        // Zeroed first, so that the bytes between the password's end and padlen are defined when
        // they are encrypted.
        memset(block, 0, sizeof block);
        block[0] = static_cast<unsigned char>(pwl);
        memcpy(block + 1, password, pwl);
        const bool ok = RunCipher(true, block, padlen, cipher);
        // Wiped before the result is tested, so the plain password leaves the stack on both paths.
        OPENSSL_cleanse(block, sizeof block);
        if (!ok) {
            OPENSSL_cleanse(cipher, sizeof cipher);
            free(encoded);
            orv_usercred_free(record);
            return nullptr;
        }
        at += orv_base64_encode(cipher, padlen, encoded + at, b64Length, nullptr);
        OPENSSL_cleanse(cipher, sizeof cipher);
    }
    // Without a realm an empty string is passed, because memcpy must not get a null pointer even
    // for length 0.
    memcpy(encoded + at, realm ? realm : "", realmLength);
    at += realmLength;
    encoded[at] = '\0';
    record->encoded_username = encoded;
    return record;
}

orv_usercred_t* DecodeSepAesB64(const char* encodedName, char sepchar, char domchar)
{
    if (!encodedName || sepchar == '\0' || !g_keysSet)
        return nullptr;
    orv_usercred_t* record = NewRecord();
    if (!record)
        return nullptr;
    const size_t length = strlen(encodedName);
    record->encoded_username = CopyBytes(encodedName, length);
    if (!record->encoded_username) {
        orv_usercred_free(record);
        return nullptr;
    }

    const char* separator = strchr(encodedName, sepchar);
    if (!separator) {
        // A name without a separator carries no password: it is taken whole as the user name, with
        // an empty password.
        record->username = CopyBytes(encodedName, length);
        record->password = CopyBytes("", 0);
        if (!record->username || !record->password) {
            orv_usercred_free(record);
            return nullptr;
        }
        return record;
    }

    const char* realm = nullptr;
    if (domchar != '\0') {
        // Only a domain character behind the separator starts a realm. In a name encoded with
        // several of them they all stand in the local part, before the separator, and stay there.
        const char* last = strrchr(encodedName, domchar);
        if (last && last > separator)
            realm = last;
    }
    const char* end = encodedName + length;
    const size_t localLength = static_cast<size_t>(separator - encodedName);
    const size_t realmLength = realm ? static_cast<size_t>(end - realm) : 0;

    record->username = static_cast<char*>(malloc(localLength + realmLength + 1));
    if (!record->username) {
        orv_usercred_free(record);
        return nullptr;
    }
    memcpy(record->username, encodedName, localLength);
    if (realmLength)
        memcpy(record->username + localLength, realm, realmLength);
    record->username[localLength + realmLength] = '\0';

    const char* cipherText = separator + 1;
    // The cipher text ends where the realm begins, or at the end of the string. Length 0 is what
    // the encoder writes for an empty password.
    const size_t cipherTextLength = static_cast<size_t>((realm ? realm : end) - cipherText);
    if (cipherTextLength == 0) {
        record->password = CopyBytes("", 0);
        if (!record->password) {
            orv_usercred_free(record);
            return nullptr;
        }
        return record;
    }

    // Only whole blocks of at most 256 bytes can pass the length check below.
    unsigned char cipher[kMaxBlock];
    unsigned char block[kMaxBlock];
    size_t decodedLength = 0;
    // decodedLength also counts bytes that did not fit, so overlong text shows its real size and
    // fails the check instead of passing cut off.
    orv_base64_decode(cipherText, cipherTextLength, cipher, sizeof cipher, &decodedLength);
    bool ok = decodedLength % 16 == 0 && decodedLength <= kMaxBlock && RunCipher(false, cipher, decodedLength, block);
    if (ok) {
        const size_t passwordLength = block[0];
        // The length byte must call for exactly the blocks that arrived: 20 fits only 32 bytes.
        // This also keeps the copy below inside the decrypted bytes.
        ok = decodedLength == (passwordLength & ~static_cast<size_t>(15)) + 16;
        if (ok) {
            // The password is read as a C string: a NUL inside ends it, so
            // that freeing the record clears every byte it holds.
            const char* text = reinterpret_cast<const char*>(block + 1);
            record->password = CopyBytes(text, strnlen(text, passwordLength));
            ok = record->password != nullptr;
        }
    }
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(cipher, sizeof cipher);
    if (!ok) {
        orv_usercred_free(record);
        return nullptr;
    }
    return record;
}

// The type decides which structure param is read as, so the two must match. A NUL domain character
// switches realm handling off. On false the outputs are left untouched.
bool TypeParams(orv_usercred_type_t type, const void* param, char& sepchar, char& domchar)
{
    switch (type) {
    case ORV_USERCRED_SEPAESB64:
        if (!param)
            return false;
        sepchar = static_cast<const orv_usercred_sepaesb64_param_t*>(param)->sepchar;
        domchar = '\0';
        return true;
    case ORV_USERCRED_SEPAESB64DOM:
        if (!param)
            return false;
        sepchar = static_cast<const orv_usercred_sepaesb64dom_param_t*>(param)->sepchar;
        domchar = static_cast<const orv_usercred_sepaesb64dom_param_t*>(param)->domchar;
        return true;
    }
    return false;
}

bool DefaultParams(orv_usercred_type_t type, char& sepchar, char& domchar)
{
    switch (type) {
    case ORV_USERCRED_SEPAESB64:
        sepchar = kDefaultSepChar;
        domchar = '\0';
        return true;
    case ORV_USERCRED_SEPAESB64DOM:
        sepchar = kDefaultSepChar;
        domchar = kDefaultDomChar;
        return true;
    }
    return false;
}

}  // namespace

extern "C" int orv_usercred_set_keys(const unsigned char* key1, const unsigned char* iv)
{
    ClearKeys();
    if (!key1 || !iv)
        return 0;
    // The bytes are copied, so the caller may wipe its own buffers after the call.
    memcpy(g_key1, key1, sizeof g_key1);
    memcpy(g_iv, iv, sizeof g_iv);
    g_keysSet = 1;
    return 1;
}

extern "C" orv_usercred_t* orv_usercred_encode(orv_usercred_type_t type, const char* username, const char* password)
{
    char sepchar = 0;
    char domchar = 0;
    if (!DefaultParams(type, sepchar, domchar))
        return nullptr;
    return EncodeSepAesB64(username, password, sepchar, domchar);
}

extern "C" orv_usercred_t* orv_usercred_encodex(orv_usercred_type_t type, const char* user, const char* pass,
                                                const void* param)
{
    char sepchar = 0;
    char domchar = 0;
    if (!TypeParams(type, param, sepchar, domchar))
        return nullptr;
    return EncodeSepAesB64(user, pass, sepchar, domchar);
}

extern "C" orv_usercred_t* orv_usercred_decode(orv_usercred_type_t type, const char* encoded_username)
{
    char sepchar = 0;
    char domchar = 0;
    if (!DefaultParams(type, sepchar, domchar))
        return nullptr;
    return DecodeSepAesB64(encoded_username, sepchar, domchar);
}

// Needs the separator and domain character the name was encoded with; they are not recorded in it.
extern "C" orv_usercred_t* orv_usercred_decodex(orv_usercred_type_t type, const char* encoded_username,
                                                const void* param)
{
    char sepchar = 0;
    char domchar = 0;
    if (!TypeParams(type, param, sepchar, domchar))
        return nullptr;
    return DecodeSepAesB64(encoded_username, sepchar, domchar);
}

extern "C" void orv_usercred_free(orv_usercred_t* record)
{
    if (!record)
        return;
    // Null strings are skipped, so the error paths above can pass half-built records.
    FreeString(record->username);
    FreeString(record->password);
    FreeString(record->encoded_username);
    free(record);
}
