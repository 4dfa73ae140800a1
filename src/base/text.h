#pragma once
// Text helpers shared by every part. Wide text is UTF-16 (std::u16string);
// byte text is std::string.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Appends the text as UTF-8 to any byte string, so a caller can reserve the
// room first (secrets) or use its own allocator. A lone surrogate becomes
// U+FFFD, which has a UTF-8 form.
template <typename ByteString>
void AppendUtf8(std::u16string_view text, ByteString& out)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// Case-insensitive comparison: only A-Z are folded to a-z, then UTF-16 code
// units compare as unsigned numbers. Returns <0, 0 or >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
char16_t FoldAscii(char16_t c);

// Pieces before a separator are kept only when not empty; the piece after the
// last separator (or the whole text) is always kept, even when empty.
std::vector<std::u16string> SplitAtChar(std::u16string_view text, char16_t separator);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// "&", "<", ">" and the double quote written as markup text, for XML and
// HTML alike.
std::string EscapeMarkup(std::string_view text);

// Replaces every occurrence of pattern, left to right, without overlaps and
// without scanning a replacement again. An empty pattern changes nothing.
template <typename String>
void ReplaceAll(String& text, const std::basic_string_view<typename String::value_type> pattern,
                const std::basic_string_view<typename String::value_type> replacement)
{
    if (pattern.empty())
        return;
    String output;
    typename String::size_type copiedEnd = 0;
    typename String::size_type position = 0;
    while (position < text.size()) {
        if (text.compare(position, pattern.size(), pattern) == 0) {
            output.append(text, copiedEnd, position - copiedEnd);
            output.append(replacement);
            position += pattern.size();
            copiedEnd = position;
        } else {
            ++position;
        }
    }
    output.append(text, copiedEnd, String::npos);
    text.swap(output);
}

inline void ReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement)
{
    ReplaceAll<std::u16string>(text, pattern, replacement);
}
inline void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement)
{
    ReplaceAll<std::string>(text, pattern, replacement);
}
