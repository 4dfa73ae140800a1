#include "finder/code_page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "platform/codepage.h"

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Every text of up to two characters over bytes whose order as bytes and as
// the code units they stand for disagree (0x80 is U+20AC, 0x9F U+0178, 0xA0
// U+00A0), with case pairs and a zero byte.
std::vector<std::string> Texts()
{
    const std::string alphabet("aAzZ\x80\x9f\xa0\xc9\xe9\xff", 10);
    std::vector<std::string> texts = {"", std::string(1, '\0')};
    for (const char first : alphabet) {
        texts.emplace_back(1, first);
        for (const char second : alphabet)
            texts.push_back(std::string{first, second});
    }
    return texts;
}

TEST(CodePageTextTest, ReadsAsTheUtf16TextTheBytesStandFor)
{
    const std::vector<std::string> texts = Texts();
    for (const std::string& a : texts) {
        const std::u16string wideA = FromAnsi(a);
        EXPECT_EQ(CodePageText(a), wideA);
        for (const std::string& b : texts) {
            const std::u16string wideB = FromAnsi(b);
            SCOPED_TRACE(ToUtf8(wideA) + " / " + ToUtf8(wideB));
            EXPECT_EQ(Sign(CompareCodePageNoCase(a, b)), Sign(CompareNoCase(wideA, wideB)));
            EXPECT_EQ(CodePageLess(a, b), wideA < wideB);
        }
    }
}

}  // namespace
