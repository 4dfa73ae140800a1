#include "base/secret_text.h"

namespace {

// UTF-8 of a realm; characters beyond ASCII are shown as "?", which is
// enough to tell one provider from another.
std::string AsciiOf(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    return out;
}

}  // namespace

std::string LogTextOf(SecretKind kind, std::u16string_view value)
{
    switch (kind) {
    case SecretKind::Token: return "token of " + std::to_string(value.size()) + " characters";
    case SecretKind::UserName: {
        const auto at = value.rfind(u'@');
        if (value.empty())
            return "no user";
        return at == std::u16string_view::npos ? "\u2026 (no realm)" : "\u2026@" + AsciiOf(value.substr(at + 1));
    }
    case SecretKind::Password:
    case SecretKind::EncodedName:
    case SecretKind::Body: break;
    }
    return "(withheld)";
}
