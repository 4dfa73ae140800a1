#include "platform/codepage.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the five unassigned ones map to the
// C1 control of the same number, as the system conversion does.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char EncodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// The output never outgrows its first buffer, so no copy is left behind.
template <typename Bytes>
Bytes EncodeAnsi(std::u16string_view text)
{
    Bytes out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A surrogate pair is one character and becomes one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        out += EncodeOne(c);
    }
    return out;
}

}  // namespace

std::string ToAnsi(std::u16string_view text)
{
    return EncodeAnsi<std::string>(text);
}

SecretUtf8 ToAnsiSecret(std::u16string_view text)
{
    return EncodeAnsi<SecretUtf8>(text);
}

std::u16string FromAnsi(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const unsigned char u = static_cast<unsigned char>(b);
        out += (u >= 0x80 && u < 0xA0) ? kHighControls[u - 0x80] : static_cast<char16_t>(u);
    }
    return out;
}
