#pragma once
// A digest result: up to 64 bytes (the largest digest size) and its length.
#include <array>
#include <cstddef>
#include <cstdint>

struct DigestValue {
    static constexpr std::size_t kMaxSize = 64;

    DigestValue() = default;
    DigestValue(const DigestValue&) = default;
    DigestValue& operator=(const DigestValue&) = default;
    // Digests are cleared from memory when they are discarded.
    ~DigestValue();

    // Equal when the lengths match and so do the first length bytes.
    bool operator==(const DigestValue& other) const;

    void Clear();

    std::array<uint8_t, kMaxSize> bytes{};
    uint32_t length = 0;
};
