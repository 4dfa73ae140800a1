#include "base/text.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan)
{
    struct Case {
        std::u16string text, pattern, replacement, expected;
    };
    const Case cases[] = {
        {u"a<%IP%>b<%IP%>", u"<%IP%>", u"10.0.0.5", u"a10.0.0.5b10.0.0.5"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"x", u"x", u"xx", u"xx"},
        {u"abc", u"", u"z", u"abc"},
        {u"", u"a", u"b", u""},
        {u"<%SSID%", u"<%SSID%>", u"n", u"<%SSID%"},
        {u"<<%A%>>", u"<%A%>", u"", u"<>"},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        ReplaceAll(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.expected) << ToUtf8(c.text);
    }
}

TEST(ReplaceAll, ByteFormFollowsTheSameRule)
{
    std::string text = "ip=<%IP%>;<%IP%>";
    ReplaceAll(text, "<%IP%>", "1.2.3.4");
    EXPECT_EQ(text, "ip=1.2.3.4;1.2.3.4");
}

TEST(SplitAtChar, KeepsTheLastPieceEvenWhenEmpty)
{
    using V = std::vector<std::u16string>;
    EXPECT_EQ(SplitAtChar(u"a,,b", u','), (V{u"a", u"b"}));
    EXPECT_EQ(SplitAtChar(u"a,", u','), (V{u"a", u""}));
    EXPECT_EQ(SplitAtChar(u",a", u','), (V{u"a"}));
    EXPECT_EQ(SplitAtChar(u"", u','), (V{u""}));
    EXPECT_EQ(SplitAtChar(u"abc", u','), (V{u"abc"}));
}

TEST(CompareNoCase, FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CompareNoCase(u"ABC", u"abc"), 0);
    EXPECT_LT(CompareNoCase(u"Zeta", u"\u00e4"), 0);
    EXPECT_NE(CompareNoCase(u"\u00c4", u"\u00e4"), 0);  // non-ASCII letters keep their case
    EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);         // a prefix comes first
    EXPECT_LT(CompareNoCase(u"_", u"Z"), 0);            // 'Z' folds to 'z', which is above '_'
    EXPECT_TRUE(EqualsNoCase(u"NoV", u"nov"));
}

TEST(Utf8, RoundTripsAllPlanes)
{
    const std::u16string text = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"\u00e9"), "\xc3\xa9");
    EXPECT_EQ(FromUtf8("\xff"), u"\uFFFD");
}

TEST(CodePage, Windows1252BothWays)
{
    EXPECT_EQ(ToAnsi(u"Caf\u00e9 \u20ac"), "Caf\xe9 \x80");
    EXPECT_EQ(ToAnsi(u"\u4e2d\U0001F600x"), "??x");
    EXPECT_EQ(FromAnsi("\x80\x81\xe9"), u"\u20ac\u0081\u00e9");
}

TEST(EscapeMarkup, WritesTheFourMarkupCharacters)
{
    EXPECT_EQ(EscapeMarkup("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
}
