#include "content/digest_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "base/text.h"
#include "content/scramble_table.h"
#include "platform/file_descriptor.h"
#include "platform/whole_file.h"

namespace {

void PickSeeds(uint8_t& s0, uint8_t& s1)
{
    unsigned char seeds[2];
    if (RAND_bytes(seeds, sizeof seeds) != 1) {
        // Any seeds make a valid file; the clock will do.
        const auto now = static_cast<unsigned long>(std::time(nullptr));
        // The two lowest bytes of the time become the seeds: 0x12345678 gives 0x78 and 0x56.
        seeds[0] = static_cast<unsigned char>(now);
        seeds[1] = static_cast<unsigned char>(now >> 8);
    }
    s0 = seeds[0];
    s1 = seeds[1];
}

}  // namespace

// The mask depends on the seeds and the position, not on the data, so a second pass undoes the
// first: 0x5A with mask 0x0F gives 0x55, and 0x55 with 0x0F gives 0x5A.
void ScrambleDigestBytes(uint8_t s0, uint8_t s1, const uint8_t* in, uint8_t* out, std::size_t count)
{
    const uint8_t* forward = kScrambleTable[s0 % kScrambleRows];
    const uint8_t* backward = kScrambleTable[s1 % kScrambleRows];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t column = i % kScrambleColumns;
        // The complement is computed as an int, so the cast cuts it back to one byte: ~0x0F
        // becomes 0xF0. Column 0 pairs with the last column of the backward row.
        out[i] = static_cast<uint8_t>(in[i] ^ forward[column] ^
                                      static_cast<uint8_t>(~backward[kScrambleColumns - 1 - column]));
    }
}

bool WriteDigestFile(const std::u16string& path, const DigestValue& value)
{
    uint8_t s0 = 0;
    uint8_t s1 = 0;
    PickSeeds(s0, s1);
    return WriteDigestFileWithSeeds(path, value, s0, s1);
}

bool WriteDigestFileWithSeeds(const std::u16string& path, const DigestValue& value, uint8_t s0, uint8_t s1)
{
    if (value.length > DigestValue::kMaxSize)
        return false;
    std::array<uint8_t, kMaxDigestFileSize> content{};
    const std::size_t size = 2 + value.length;
    content[0] = s0;
    content[1] = s1;
    ScrambleDigestBytes(s0, s1, value.bytes.data(), content.data() + 2, value.length);

    const bool written = WriteFileWhole(ToUtf8(path), {reinterpret_cast<const char*>(content.data()), size}, 0644);
    OPENSSL_cleanse(content.data(), content.size());
    return written;
}

bool ReadDigestFile(const std::u16string& path, DigestValue& value)
{
    // Cleared first, so a failed read leaves no earlier digest in value.
    value.Clear();
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open from
    // waiting on a pipe without a writer.
    const Fd file(::open(ToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    std::array<uint8_t, kMaxDigestFileSize> content{};
    std::size_t count = 0;
    // One read may return fewer bytes than asked, so reading goes on until the buffer is full or
    // the file ends.
    while (count < content.size()) {
        const ssize_t got = ::read(file.Get(), content.data() + count, content.size() - count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        count += static_cast<std::size_t>(got);
    }
    if (count < 2)
        return false;
    // A file of exactly two bytes is accepted and gives length 0.
    value.length = static_cast<uint32_t>(count - 2);
    ScrambleDigestBytes(content[0], content[1], content.data() + 2, value.bytes.data(), value.length);
    OPENSSL_cleanse(content.data(), content.size());
    return true;
}
