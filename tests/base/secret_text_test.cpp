// The one way secret-bearing values become log text.
#include "base/secret_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretText, EachKindOfValue)
{
    struct Case {
        SecretKind kind;
        std::u16string value;
        std::string expected;
    };
    const Case cases[] = {
        {SecretKind::Password, u"Pa55word", "(withheld)"},
        {SecretKind::Password, u"", "(withheld)"},
        {SecretKind::Token, u"SIM-TOKEN-0001", "token of 14 characters"},
        {SecretKind::Token, u"", "token of 0 characters"},
        {SecretKind::UserName, u"demo@oakcell.example", "\u2026@oakcell.example"},
        // The realm is what follows the last "@".
        {SecretKind::UserName, u"a@b@oakcell.example", "\u2026@oakcell.example"},
        {SecretKind::UserName, u"demo", "\u2026 (no realm)"},
        {SecretKind::UserName, u"", "no user"},
        {SecretKind::UserName, u"x@r\u00e9alm\nX", "\u2026@r?alm?X"},
        {SecretKind::EncodedName, u"b64+text@oakcell.example", "(withheld)"},
        {SecretKind::Body, u"user=demo@oakcell.example&pwd=demo", "(withheld)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(LogTextOf(c.kind, c.value), c.expected);
    }
}

}  // namespace
