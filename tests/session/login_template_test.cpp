// Log-in templates: splitting at the last bar, placeholders in the body,
// and the token placeholder of links.
#include "session/login_template.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace {

// Bars before the last one belong to the URL, so A|B|C gives A|B and C. Either part may be empty
// and the call still succeeds.
TEST(LoginTemplateTest, SplitsAtTheLastBar)
{
    struct Case {
        std::u16string loginTemplate;
        std::u16string requestUrl;
        std::u16string body;
    } cases[] = {
        {u"A|B|C", u"A|B", u"C"},
        {u"https://portal.example/sso|user=x", u"https://portal.example/sso", u"user=x"},
        {u"|user=x", u"", u"user=x"},
        {u"https://portal.example/sso|", u"https://portal.example/sso", u""},
        {u"|", u"", u""},
    };
    const LoginCredentials credentials;
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.loginTemplate));
        // Starting from old text shows that both outputs are replaced, even by an empty part, and
        // not appended to.
        std::u16string requestUrl = u"old";
        std::u16string body = u"old";
        ASSERT_TRUE(ExpandLoginTemplate(c.loginTemplate, credentials, requestUrl, body));
        EXPECT_EQ(requestUrl, c.requestUrl);
        EXPECT_EQ(body, c.body);
    }
}

// Without a bar there is no body to fill in. The call returns false, for an empty template too,
// and the caller's strings keep their content.
TEST(LoginTemplateTest, TemplateWithoutBarLeavesTheOutputsAlone)
{
    LoginCredentials credentials;
    credentials.user = u"demo";
    std::u16string requestUrl = u"url before";
    std::u16string body = u"body before";
    EXPECT_FALSE(ExpandLoginTemplate(u"https://portal.example/?u=<%USER%>", credentials, requestUrl, body));
    EXPECT_FALSE(ExpandLoginTemplate(u"", credentials, requestUrl, body));
    // Checked once after both calls, as they share the same outputs.
    EXPECT_EQ(requestUrl, u"url before");
    EXPECT_EQ(body, u"body before");
}

// Values are escaped as they are inserted and the result is not searched again. A user named
// <%PWD%> therefore ends up as <%25PWD%25> and never pulls the password into the user field. In
// the password &+%= the first three characters become %26%2B%25, while the equals sign stays.
TEST(LoginTemplateTest, PlaceholdersTakeTheEscapedValuesInOnePass)
{
    struct Case {
        const char* name;
        std::u16string user;
        std::u16string password;
        std::u16string apMac;
        std::u16string body;
    } cases[] = {
        {"plain values", u"demo@nuvella.example", u"secret", u"00:11:22:AA:BB:CC",
         u"user=demo@nuvella.example&pwd=secret&ap=00:11:22:AA:BB:CC&again=demo@nuvella.example"},
        {"form characters escaped", u"a b", u"&+%=", u"", u"user=a b&pwd=%26%2B%25=&ap=&again=a b"},
        {"user holding the password placeholder", u"<%PWD%>", u"secret", u"",
         u"user=<%25PWD%25>&pwd=secret&ap=&again=<%25PWD%25>"},
        {"password holding the user placeholder", u"demo", u"<%USER%>", u"<%APMAC%>",
         u"user=demo&pwd=<%25USER%25>&ap=<%25APMAC%25>&again=demo"},
        {"empty values", u"", u"", u"", u"user=&pwd=&ap=&again="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so no value carries over from the row before.
        LoginCredentials credentials;
        credentials.user = c.user;
        credentials.password = c.password;
        credentials.apMac = c.apMac;
        std::u16string requestUrl;
        std::u16string body;
        ASSERT_TRUE(
            ExpandLoginTemplate(u"https://portal.example/sso?op=<%USER%>|"
                                u"user=<%USER%>&pwd=<%PWD%>&ap=<%APMAC%>&again=<%USER%>",
                                credentials, requestUrl, body));
        EXPECT_EQ(body, c.body);
        // The URL is not a form body: its placeholders stay.
        EXPECT_EQ(requestUrl, u"https://portal.example/sso?op=<%USER%>");
    }
}

// Names are case-sensitive and need their closing %>. In <%<%USER%>%> the inner placeholder is
// found and the outer marks stay, giving <%U%>. Two adjacent placeholders are both replaced,
// giving PP. The token placeholder is left alone here, because InsertToken handles it.
TEST(LoginTemplateTest, PlaceholdersAreMatchedExactly)
{
    LoginCredentials credentials;
    credentials.user = u"U";
    credentials.password = u"P";
    std::u16string requestUrl;
    std::u16string body;
    ASSERT_TRUE(
        ExpandLoginTemplate(u"x|<%user%>,<%USER,<%<%USER%>%>,<%PWD%><%PWD%>,<%TOKEN%>", credentials, requestUrl, body));
    EXPECT_EQ(body, u"<%user%>,<%USER,<%U%>,PP,<%TOKEN%>");
}

// The token goes in as it is, without form escaping: a&b c stays a&b c. Inserted text is not
// searched again, so a token of <%TOKEN%>1 appears once; a search starting over from the front
// would find it without end.
TEST(LoginTemplateTest, InsertTokenReplacesEveryOccurrenceOnce)
{
    struct Case {
        std::u16string address;
        std::u16string token;
        std::u16string result;
    } cases[] = {
        {u"http://portal.example/?t=<%TOKEN%>&again=<%TOKEN%>", u"abc", u"http://portal.example/?t=abc&again=abc"},
        {u"http://portal.example/<%TOKEN%><%TOKEN%>", u"x", u"http://portal.example/xx"},
        {u"http://portal.example/?t=<%TOKEN%>", u"<%TOKEN%>1", u"http://portal.example/?t=<%TOKEN%>1"},
        {u"http://portal.example/?t=<%TOKEN%>", u"a&b c", u"http://portal.example/?t=a&b c"},
        {u"http://portal.example/?t=<%token%>", u"abc", u"http://portal.example/?t=<%token%>"},
        {u"http://portal.example/", u"abc", u"http://portal.example/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.address));
        // InsertToken edits its argument in place, so it gets a copy and the row stays constant.
        std::u16string address = c.address;
        InsertToken(address, c.token);
        EXPECT_EQ(address, c.result);
    }
}

}  // namespace
