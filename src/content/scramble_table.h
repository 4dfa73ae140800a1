#pragma once
// The scramble table of the digest files: 64 rows of 56 bytes.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kScrambleRows = 64;
inline constexpr std::size_t kScrambleColumns = 56;

extern const uint8_t kScrambleTable[kScrambleRows][kScrambleColumns];
