#pragma once
// Digest files: two seed bytes, then the digest scrambled with the scramble
// table (row s0 forwards, row s1 backwards and inverted).
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/digest_value.h"

// Largest digest file that is read: 2 seed bytes and a 64-byte digest.
inline constexpr std::size_t kMaxDigestFileSize = 2 + DigestValue::kMaxSize;

// Scrambles (or, applied again, unscrambles) count bytes.
void ScrambleDigestBytes(uint8_t s0, uint8_t s1, const uint8_t* in, uint8_t* out, std::size_t count);

// Creates the file anew with fresh random seeds; true when all 2 + N bytes
// were written.
bool WriteDigestFile(const std::u16string& path, const DigestValue& value);
// The same with given seeds.
bool WriteDigestFileWithSeeds(const std::u16string& path, const DigestValue& value, uint8_t s0, uint8_t s1);

// Reads at most 66 bytes; false when the file cannot be read or holds fewer
// than 2. The length is the byte count minus 2.
bool ReadDigestFile(const std::u16string& path, DigestValue& value);
