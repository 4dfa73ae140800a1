/*
 * Keeps each value as the bytes a registry write needs, so that Data and Size need no conversion.
 * Text and numbers own their bytes; a blob points at the caller's or at its own copy.
 */
#include "credentials/reg_value.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "registry text is stored as UTF-16LE");

CRegString::CRegString(const char16_t* name, std::u16string text) : CRegValueData(name), text_(std::move(text)) {}

const std::uint8_t* CRegString::Data() const
{
    return reinterpret_cast<const std::uint8_t*>(text_.c_str());
}

std::uint32_t CRegString::Size() const
{
    // "ab" gives 2 * (2 + 1) = 6 bytes; empty text still has its terminator, 2 bytes.
    return static_cast<std::uint32_t>(2 * (text_.size() + 1));
}

CRegDWord::CRegDWord(const char16_t* name, std::uint32_t value) : CRegValueData(name)
{
    for (int i = 0; i < 4; ++i)
        bytes_[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t CRegDWord::Value() const
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes_[i]) << (8 * i);
    return value;
}

// A null pointer makes an empty blob, whatever count says.
CRegBlob::CRegBlob(const char16_t* name, const std::uint8_t* bytes, std::uint32_t count, bool borrowed)
    : CRegValueData(name), data_(bytes), count_(bytes ? count : 0)
{
    if (!borrowed && bytes) {
        copy_.assign(bytes, bytes + count);
        data_ = copy_.data();
    }
}
