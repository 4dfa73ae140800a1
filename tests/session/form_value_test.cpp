// Values put into a form body: only what a form decoder would misread is
// escaped.
#include "session/form_value.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace {

TEST(EscapeFormValueTest, EscapesOnlyWhatAFormDecoderWouldMisread)
{
    struct Case {
        std::u16string value;
        std::u16string escaped;
    } cases[] = {
        {u"", u""},
        {u"demo@nuvella.example", u"demo@nuvella.example"},
        {u"pass word!*'()~/?#<>\"", u"pass word!*'()~/?#<>\""},
        {u"a&b", u"a%26b"},
        {u"1+1", u"1%2B1"},
        {u"100%", u"100%25"},
        {u"%41", u"%2541"},  // already looks escaped: still sent as typed
        {u"a=b", u"a=b"},
        {u"<%PWD%>", u"<%25PWD%25>"},
        {u"tab\there", u"tab%09here"},
        {u"line\r\nbreak", u"line%0D%0Abreak"},
        {std::u16string(u"nul\0x", 5), u"nul%00x"},
        {u"del\x7F", u"del%7F"},
        {u"Zoë Łódź 東京 \U0001F511", u"Zoë Łódź 東京 \U0001F511"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.value));
        EXPECT_EQ(EscapeFormValue(c.value), c.escaped);
    }
}

}  // namespace
