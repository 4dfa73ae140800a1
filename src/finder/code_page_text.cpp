/*
 * Reads code-page bytes as UTF-16 by looking each one up in a shared 256-entry table, built on
 * first use. Conversion and both comparisons use that table, so the comparisons need no converted
 * strings.
 */
#include "finder/code_page_text.h"

#include <array>
#include <numeric>

#include "base/text.h"
#include "platform/codepage.h"

namespace {

// The code page's 256 characters, taken once from the code-page layer.
const std::array<char16_t, 256>& Units()
{
    static const std::array<char16_t, 256> table = [] {
        std::string bytes(256, '\0');
        // Where char is signed the count wraps from 127 to -128, so byte i still holds the bit
        // pattern i.
        std::iota(bytes.begin(), bytes.end(), '\0');
        const std::u16string wide = FromAnsi(bytes);
        std::array<char16_t, 256> result{};
        std::copy(wide.begin(), wide.end(), result.begin());
        return result;
    }();
    return table;
}

}  // namespace

char16_t CodePageUnit(char byte)
{
    // A signed char such as 0xE9 would otherwise index at -23.
    return Units()[static_cast<unsigned char>(byte)];
}

void AppendCodePageText(std::string_view bytes, std::u16string& out)
{
    const size_t start = out.size();
    out.resize(start + bytes.size());
    CopyCodePageText(bytes, out.data() + start);
}

void CopyCodePageText(std::string_view bytes, char16_t* out)
{
    const auto& units = Units();
    for (const char byte : bytes)
        *out++ = units[static_cast<unsigned char>(byte)];
}

std::u16string CodePageText(std::string_view bytes)
{
    std::u16string text;
    AppendCodePageText(bytes, text);
    return text;
}

int CompareCodePageNoCase(std::string_view a, std::string_view b)
{
    const auto& units = Units();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Equal bytes give equal units, so only differing bytes need the table and folding.
        if (a[i] == b[i])
            continue;
        const char16_t x = FoldAscii(units[static_cast<unsigned char>(a[i])]);
        const char16_t y = FoldAscii(units[static_cast<unsigned char>(b[i])]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common part equal the shorter text comes first: "ab" against "abc" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool CodePageLess(std::string_view a, std::string_view b)
{
    const auto& units = Units();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    // The first differing byte decides by its unit, not its value: in Windows-1252, 0x80 (U+20AC)
    // follows 0xE9 (U+00E9).
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return units[static_cast<unsigned char>(a[i])] < units[static_cast<unsigned char>(b[i])];
    return a.size() < b.size();
}
