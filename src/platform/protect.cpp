#include "platform/protect.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/machine_store.h"

namespace {

// Blob: version, nonce, description length (32-bit little-endian), the
// description in UTF-16LE, cipher text, tag. Everything before the cipher
// text, followed by the entropy, is the additional authenticated data.
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 1 + 12 + 4 = 17 bytes. GCM does not pad, so a blob with no description and no data is 17 + 16 =
// 33 bytes long.
constexpr std::size_t kHeaderSize = 1 + kNonceSize + 4;
constexpr std::size_t kMaxDescriptionBytes = 4096;
constexpr std::size_t kMaxDataBytes = 1 << 20;

using MachineKeyBytes = std::array<std::uint8_t, kKeySize>;

struct CipherContext {
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

// Holds a key for one scope, so that each way out of a function, early returns included, wipes it.
struct WipedKey {
    ~WipedKey() { SecureWipe(bytes.data(), bytes.size()); }
    MachineKeyBytes bytes{};
};

bool ReadMachineKey(const std::filesystem::path& file, MachineKeyBytes& key)
{
    std::vector<std::uint8_t> bytes;
    // The limit refuses a file longer than the key, the size comparison a shorter one.
    const bool ok = ReadPrivateFile(file, kKeySize, bytes) && bytes.size() == kKeySize;
    if (ok)
        std::memcpy(key.data(), bytes.data(), kKeySize);
    SecureWipe(bytes.data(), bytes.capacity());
    return ok;
}

// Made once per machine; when two writers race, the first key linked in wins.
bool ReadOrMakeMachineKey(const std::filesystem::path& folder, const std::filesystem::path& file, MachineKeyBytes& key)
{
    if (ReadMachineKey(file, key))
        return true;
    if (!MakePrivateFolder(folder))
        return false;
    WipedKey fresh;
    if (!SystemRandomBytes(fresh.bytes))
        return false;
    if (WritePrivateFile(file, fresh.bytes, false)) {
        key = fresh.bytes;
        return true;
    }
    return errno == EEXIST && ReadMachineKey(file, key);
}

bool AddAad(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> bytes)
{
    int ignored = 0;
    // With a null output pointer EVP_CipherUpdate takes the bytes as additional authenticated
    // data. Header and entropy are fed as one stream, in the same order for both directions; the
    // description length in the header fixes where one ends and the other begins.
    return bytes.empty() || EVP_CipherUpdate(ctx, nullptr, &ignored, bytes.data(), static_cast<int>(bytes.size())) == 1;
}

// One AES-256-GCM pass over in. Encrypting writes the tag; decrypting
// checks it, and the caller drops the output when the check fails.
bool RunGcm(bool encrypt, const MachineKeyBytes& key, const std::uint8_t* nonce, std::span<const std::uint8_t> header,
            std::span<const std::uint8_t> entropy, std::span<const std::uint8_t> in, std::uint8_t* out,
            std::uint8_t* tag)
{
    // GCM writes nothing at the end; an empty message still needs a place to point at.
    std::uint8_t none[kTagSize];
    const int enc = encrypt ? 1 : 0;
    CipherContext cipher;
    int produced = 0;
    int finalPart = 0;
    return cipher.ctx && EVP_CipherInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) == 1 &&
           EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
           EVP_CipherInit_ex(cipher.ctx, nullptr, nullptr, key.data(), nonce, enc) == 1 && AddAad(cipher.ctx, header) &&
           AddAad(cipher.ctx, entropy) &&
           (in.empty() || EVP_CipherUpdate(cipher.ctx, out, &produced, in.data(), static_cast<int>(in.size())) == 1) &&
           (encrypt || EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1) &&
           EVP_CipherFinal_ex(cipher.ctx, in.empty() ? none : out + produced, &finalPart) == 1 &&
           static_cast<std::size_t>(produced + finalPart) == in.size() &&
           (!encrypt || EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1);
}

}  // namespace

bool SystemRandomBytes(std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        // getrandom may be interrupted by a signal or deliver fewer bytes than asked for, so the
        // loop continues from what has arrived.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

MachineProtection::MachineProtection(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool MachineProtection::Protect(std::span<const std::uint8_t> data, std::u16string_view description,
                                std::span<const std::uint8_t> entropy, std::vector<std::uint8_t>& blob) const
{
    const std::size_t descriptionBytes = 2 * description.size();
    // These limits also keep the lengths within the int that EVP_CipherUpdate takes.
    if (data.size() > kMaxDataBytes || descriptionBytes > kMaxDescriptionBytes || entropy.size() > kMaxDataBytes)
        return false;
    WipedKey key;
    if (!ReadOrMakeMachineKey(folder_, KeyFile(), key.bytes))
        return false;

    // Sized in full at once, so each part is written in place. For 3 description characters and 5
    // data bytes that is 17 + 6 + 5 + 16 = 44 bytes, with the cipher text at 23 and the tag at 28.
    std::vector<std::uint8_t> out(kHeaderSize + descriptionBytes + data.size() + kTagSize);
    out[0] = kVersion;
    if (!SystemRandomBytes(std::span(out).subspan(1, kNonceSize)))
        return false;
    for (int i = 0; i < 4; ++i)
        out[1 + kNonceSize + i] = static_cast<std::uint8_t>(descriptionBytes >> (8 * i));
    for (std::size_t i = 0; i < description.size(); ++i) {
        out[kHeaderSize + 2 * i] = static_cast<std::uint8_t>(description[i] & 0xFF);
        out[kHeaderSize + 2 * i + 1] = static_cast<std::uint8_t>(description[i] >> 8);
    }
    const std::size_t cipherAt = kHeaderSize + descriptionBytes;

    const bool ok = RunGcm(true, key.bytes, out.data() + 1, std::span(out).first(cipherAt), entropy, data,
                           out.data() + cipherAt, out.data() + cipherAt + data.size());
    if (!ok)
        return false;
    blob.swap(out);
    return true;
}

bool MachineProtection::Unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy,
                                  SecretBytes& data) const
{
    // Requiring at least 33 bytes keeps the subtraction in the length check below from wrapping.
    if (blob.size() < kHeaderSize + kTagSize || blob[0] != kVersion || entropy.size() > kMaxDataBytes)
        return false;
    std::size_t descriptionBytes = 0;
    for (int i = 0; i < 4; ++i)
        descriptionBytes |= static_cast<std::size_t>(blob[1 + kNonceSize + i]) << (8 * i);
    // The length comes from the blob and is not yet authenticated, so it is bounded before use. A
    // 40-byte blob leaves 7 bytes for description and cipher text; a stated length of 8 is
    // refused.
    if (descriptionBytes > kMaxDescriptionBytes || blob.size() - kHeaderSize - kTagSize < descriptionBytes)
        return false;
    const std::size_t cipherAt = kHeaderSize + descriptionBytes;
    const std::size_t cipherSize = blob.size() - cipherAt - kTagSize;

    WipedKey key;
    if (!ReadMachineKey(KeyFile(), key.bytes))
        return false;

    // The tag is checked before anything leaves: a failed check clears the output.
    SecretBytes out(cipherSize);
    std::array<std::uint8_t, kTagSize> tag{};
    // RunGcm takes a writable tag pointer because encrypting fills it, so the blob's read-only tag
    // is copied first.
    std::memcpy(tag.data(), blob.data() + cipherAt + cipherSize, kTagSize);
    const bool ok = RunGcm(false, key.bytes, blob.data() + 1, blob.first(cipherAt), entropy,
                           blob.subspan(cipherAt, cipherSize), out.data(), tag.data());
    if (!ok)
        return false;
    data.swap(out);
    return true;
}
