// The EAP user-credentials document as the WLAN service reads it.
#include "wlan/eap_user_document.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "eap_document_reader.h"

namespace {

// Builds documents from plain credentials and checks them from two sides: as raw text, for their
// shape and escaping, and through EapXPathValue, for what an XML reader gets back. The first test
// fixes the structure, the method types and the declared namespaces; the second sends markup,
// quotes and non-ASCII through and expects them back unchanged. Both convert the built document to
// UTF-8 first, since the text searches and the XPath reader take byte strings.
std::string Utf8(const EapUserDocument& document)
{
    return ToUtf8({document.data(), document.size()});
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    while (count-- > 0)
        text += piece;
    return text;
}

}  // namespace

TEST(EapUserDocument, OneLineInTheEapHostSchemas)
{
    const std::string document = Utf8(BuildEapUserDocument(u"alice@nuvella.net", u"secret"));
    EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\"?><"));
    EXPECT_EQ(document.find_first_of("\r\n"), std::string::npos);

    const char* const credentials = "/h:EapHostUserCredentials/h:Credentials";
    const std::pair<std::string, std::string> parts[] = {
        {"/h:EapHostUserCredentials/h:EapMethod/c:Type", "25"},
        {"/h:EapHostUserCredentials/h:EapMethod/c:AuthorId", "0"},
        {std::string(credentials) + "/u:Eap/u:Type", "25"},
        {std::string(credentials) + "/u:Eap/p:EapType/u:Eap/u:Type", "26"},
        {kEapRoutingIdentity, "anonymous@nuvella.net"},
        {kEapUsername, "alice@nuvella.net"},
        {kEapPassword, "secret"},
        {std::string("count(") + credentials + "/u:Eap/p:EapType/u:Eap/v:EapType/v:LogonDomain)", "1"},
        {std::string(credentials) + "/u:Eap/p:EapType/u:Eap/v:EapType/v:LogonDomain", ""},
        // Every prefix the schemas name is declared, also those no element uses.
        {"/h:EapHostUserCredentials/namespace::eapCommon", "http://www.microsoft.com/provisioning/EapCommon"},
        {"/h:EapHostUserCredentials/namespace::baseEap",
         "http://www.microsoft.com/provisioning/BaseEapMethodUserCredentials"},
        {std::string(credentials) + "/namespace::eapUser", "http://www.microsoft.com/provisioning/EapUserPropertiesV1"},
        {std::string(credentials) + "/namespace::xsi", "http://www.w3.org/2001/XMLSchema-instance"},
        {std::string(credentials) + "/namespace::baseEap",
         "http://www.microsoft.com/provisioning/BaseEapUserPropertiesV1"},
        {std::string(credentials) + "/namespace::MsPeap",
         "http://www.microsoft.com/provisioning/MsPeapUserPropertiesV1"},
        {std::string(credentials) + "/namespace::MsChapV2",
         "http://www.microsoft.com/provisioning/MsChapV2UserPropertiesV1"},
    };
    for (const auto& [path, value] : parts) {
        SCOPED_TRACE(path);
        EXPECT_EQ(EapXPathValue(document, path.c_str()), value);
    }
}

TEST(EapUserDocument, MarkupInTheCredentialsStaysText)
{
    struct Case {
        std::u16string user;
        std::u16string password;
        // What the password looks like inside the document.
        std::string written;
        std::string outerIdentity;
    };
    const Case cases[] = {
        {u"a&b@partner.org", u"p<ss&word>", "p&lt;ss&amp;word&gt;", "anonymous@partner.org"},
        {u"<x>@nuvella.net", u"</MsChapV2:Password>", "&lt;/MsChapV2:Password&gt;", "anonymous@nuvella.net"},
        {u"quote\"@nuvella.net", u"it's \"quoted\"", "it's \"quoted\"", "anonymous@nuvella.net"},
        {u"j\u00fcrgen@caf\u00e9.example", u"Gr\u00fc\u00dfe \u20ac \U0001F511",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x94\x91",
         "anonymous@caf\xC3\xA9.example"},
        {u"amp@nuvella.net", u"&amp;", "&amp;amp;", "anonymous@nuvella.net"},
        {u"empty@nuvella.net", u"", "", "anonymous@nuvella.net"},
        {u"x@<realm>&co", u"x", "x", "anonymous@<realm>&co"},
        {std::u16string(300, u'u'), std::u16string(300, u'&'), Repeat("&amp;", 300), "anonymous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.password));
        const std::string document = Utf8(BuildEapUserDocument(c.user, c.password));
        EXPECT_NE(document.find("<MsChapV2:Password>" + c.written + "</MsChapV2:Password>"), std::string::npos);
        EXPECT_EQ(EapXPathValue(document, kEapRoutingIdentity), c.outerIdentity);
        EXPECT_EQ(EapXPathValue(document, kEapUsername), ToUtf8(c.user));
        EXPECT_EQ(EapXPathValue(document, kEapPassword), ToUtf8(c.password));
    }
}

TEST(EapUserDocument, TheOuterIdentityCarriesOnlyTheRealm)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"alice@nuvella.net", "anonymous@nuvella.net"},
        {u"alice", "anonymous"},
        {u"", "anonymous"},
        {u"alice@", "anonymous"},
        {u"@nuvella.net", "anonymous@nuvella.net"},
        {u"alice@re|alm", "anonymous@re|alm"},
        // An encoded oakcell name keeps its realm; the cipher text stays inside.
        {u"alice|AAAAAAAAAAAAAAAAAAAAAA==@OakCell.Example", "anonymous@OakCell.Example"},
        // Two "@": no realm, as the encoder sees it. Encoded, the cipher text
        // follows the last "@".
        {u"user1@corp@realm", "anonymous"},
        {u"user1@corp@realm|AAAAAAAAAAAAAAAAAAAAAA==", "anonymous"},
    };
    for (const auto& [user, outer] : cases) {
        SCOPED_TRACE(ToUtf8(user));
        const std::string document = Utf8(BuildEapUserDocument(user, u"secret"));
        EXPECT_EQ(EapXPathValue(document, kEapRoutingIdentity), outer);
        EXPECT_EQ(EapXPathValue(document, kEapUsername), ToUtf8(user));
    }
}
