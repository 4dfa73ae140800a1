#include "session/form_value.h"

namespace {

bool NeedsEscape(char16_t c)
{
    return c == u'%' || c == u'&' || c == u'+' || c < 0x20 || c == 0x7F;
}

}  // namespace

std::u16string EscapeFormValue(std::u16string_view value)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string escaped;
    // Room for the worst case: the buffer never moves and leaves no stray copy.
    escaped.reserve(value.size() * 3);
    for (const char16_t c : value) {
        if (!NeedsEscape(c)) {
            escaped.push_back(c);
            continue;
        }
        escaped.push_back(u'%');
        escaped.push_back(kHex[(c >> 4) & 0xF]);
        escaped.push_back(kHex[c & 0xF]);
    }
    return escaped;
}
