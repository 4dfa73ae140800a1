// The profile documents the NetworkManager provider carries over, and the
// EAP user documents it reads the credentials from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "platform/wlan/networkmanager/eap_user_credentials.h"
#include "platform/wlan/networkmanager/secure_profile.h"
#include "support/provisioning_installation.h"
#include "wlan/eap_user_document.h"

namespace {

// Checks the two parsers the provider relies on: one turns a WLAN profile document into the few
// values NetworkManager needs, the other reads user, password and outer identity from an EAP user
// document. Most inputs are a good document, the shipped template or one built by the program,
// with one passage replaced by this helper. It fails the test when the passage is not found,
// because an unchanged document would make the case test nothing. Documents within the supported
// subset must give exact values; those outside it must give no result at all.
std::string Changed(std::string text, const std::string& from, const std::string& to)
{
    const std::string before = text;
    ReplaceAll(text, from, to);
    EXPECT_NE(text, before) << from;
    return text;
}

}  // namespace

TEST(SecureProfile, TheShippedTemplateCarriesOver)
{
    const auto profile = ParseSecureNetworkProfile(ShippedProfileTemplate());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "Davidudi");
    // Name and SSID are equal in the template, so this cannot show which element each came from;
    // the hex variant below gives them different values.
    EXPECT_EQ(profile->ssid, "Davidudi");
    EXPECT_FALSE(profile->hidden);
    EXPECT_TRUE(profile->autoConnect);
    EXPECT_EQ(profile->serverNames, std::vector<std::string>{"radius.nuvella.example"});
    EXPECT_FALSE(profile->serverNamesAreSuffixes);
}

TEST(SecureProfile, VariantsWithinTheSubset)
{
    struct Case {
        std::string what;
        std::string from;
        std::string to;
        std::string ssid;
        std::vector<std::string> serverNames;
        bool suffixes;
        bool hidden;
        bool autoConnect;
    };
    const std::string names = "<ServerNames>radius.nuvella.example</ServerNames>";
    // The SSID patterns include the line break and closing tag, because the profile's own name has
    // the same text. In the hex row 44 61 76 69 spell "Davi" and FF is not valid UTF-8, so the
    // SSID must be kept as bytes. In the last row "*." and ".*\." are both cut off and the escaped
    // dots become plain ones. One flag covers the whole list, so the plain radius.example is then
    // matched as a domain too.
    const Case cases[] = {
        {"SSID in hex wins over its name",
         "<name>Davidudi</name>\n    </SSID>",
         "<hex>44617669FF</hex><name>Davidudi</name></SSID>",
         "Davi\xFF",
         {"radius.nuvella.example"},
         false,
         false,
         true},
        {"hidden, started by hand",
         "<nonBroadcast>false</nonBroadcast>\n  </SSIDConfig>\n  <connectionType>ESS</connectionType>\n  <connectionMode>auto",
         "<nonBroadcast>true</nonBroadcast></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual",
         "Davidudi",
         {"radius.nuvella.example"},
         false,
         true,
         false},
        {"several exact names",
         names,
         "<ServerNames>a.example; b.example</ServerNames>",
         "Davidudi",
         {"a.example", "b.example"},
         false,
         false,
         true},
        {"a wildcard makes every name a domain",
         names,
         "<ServerNames>radius.example;*.nuvella.example;.*\\.oakcell\\.example</ServerNames>",
         "Davidudi",
         {"radius.example", "nuvella.example", "oakcell.example"},
         true,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto profile = ParseSecureNetworkProfile(Changed(ShippedProfileTemplate(), c.from, c.to));
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->ssid, c.ssid);
        EXPECT_EQ(profile->serverNames, c.serverNames);
        EXPECT_EQ(profile->serverNamesAreSuffixes, c.suffixes);
        EXPECT_EQ(profile->hidden, c.hidden);
        EXPECT_EQ(profile->autoConnect, c.autoConnect);
    }
}

TEST(SecureProfile, DocumentsOutsideTheSubsetAreRefused)
{
    const std::string shipped = ShippedProfileTemplate();
    // Several rows sit just past a limit: 33 bytes where an SSID may have 32, and three hex
    // digits, which are one and a half bytes. The list " ; " holds a separator but no name, and
    // must not pass as a profile without a server check. In the unescaped-dot row the last dot
    // would match any character, so the pattern is not a plain domain and is refused rather than
    // loosened.
    const std::pair<std::string, std::string> cases[] = {
        {"not XML", "WLANProfile"},
        {"empty", ""},
        {"another root", Changed(shipped, "WLANProfile", "Profile")},
        {"the right names in no namespace",
         Changed(shipped, " xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"", "")},
        {"no name", Changed(shipped, "<name>Davidudi</name>\n  <SSIDConfig>", "<SSIDConfig>")},
        {"SSID over 32 bytes",
         Changed(shipped, "<name>Davidudi</name>\n    </SSID>", "<name>" + std::string(33, 'x') + "</name></SSID>")},
        {"SSID hex odd", Changed(shipped, "<name>Davidudi</name>\n    </SSID>", "<hex>123</hex></SSID>")},
        {"ad hoc", Changed(shipped, "<connectionType>ESS", "<connectionType>IBSS")},
        {"TKIP", Changed(shipped, "<encryption>AES", "<encryption>TKIP")},
        {"no 802.1X", Changed(shipped, "<useOneX>true", "<useOneX>false")},
        {"EAP-TLS", Changed(shipped, "<Type xmlns=\"http://www.microsoft.com/provisioning/EapCommon\">25",
                            "<Type xmlns=\"http://www.microsoft.com/provisioning/EapCommon\">13")},
        {"validation off", Changed(shipped, ">true</PerformServerValidation>", ">false</PerformServerValidation>")},
        {"no server validation", Changed(shipped, "<ServerValidation>", "<Other>")},
        {"an empty server name list", Changed(shipped, "radius.nuvella.example", " ; ")},
        {"a regular expression beyond a domain",
         Changed(shipped, "radius.nuvella.example", "radius[0-9].nuvella.example")},
        {"an unescaped dot in a pattern", Changed(shipped, "radius.nuvella.example", ".*\\.nuvella.example")},
        {"an entity",
         "<!DOCTYPE WLANProfile [<!ENTITY n \"Davidudi\">]>" + Changed(shipped, "<?xml version=\"1.0\"?>", "")},
    };
    for (const auto& [what, document] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ParseSecureNetworkProfile(document));
    }
}

TEST(EapUserCredentials, ReadBackFromTheDocumentTheProgramBuilds)
{
    struct Case {
        std::u16string user;
        std::u16string password;
        std::string outerIdentity;
    };
    const Case cases[] = {
        {u"alice@partner.org", u"secret", "anonymous@partner.org"},
        {u"a<b>&\"c\"@<realm>", u"<&>]]>\u00e9\U0001F511", "anonymous@<realm>"},
        {std::u16string(300, u'u'), std::u16string(300, u'p'), "anonymous"},
    };
    for (const auto& [user, password, outerIdentity] : cases) {
        SCOPED_TRACE(ToUtf8(user).substr(0, 20));
        const EapUserDocument document = BuildEapUserDocument(user, password);
        const std::string utf8 = ToUtf8({document.data(), document.size()});
        const auto credentials = ReadEapUserCredentials(utf8);
        ASSERT_TRUE(credentials);
        EXPECT_EQ(std::string(credentials->identity.c_str()), ToUtf8(user));
        EXPECT_EQ(std::string(credentials->password.c_str()), ToUtf8(password));
        // The outer identity carries only the realm.
        EXPECT_EQ(std::string(credentials->routingIdentity.c_str()), outerIdentity);
    }
}

TEST(EapUserCredentials, DomainOuterIdentityAndRefusals)
{
    const EapUserDocument built = BuildEapUserDocument(u"alice", u"secret");
    const std::string document = ToUtf8({built.data(), built.size()});

    auto withDomain = ReadEapUserCredentials(Changed(document, "<MsChapV2:LogonDomain></MsChapV2:LogonDomain>",
                                                     "<MsChapV2:LogonDomain>CORP</MsChapV2:LogonDomain>"));
    ASSERT_TRUE(withDomain);
    // Domain and user are joined by one backslash, written as two in the literal. The domain
    // appears only in the protected identity, not in the outer one checked below.
    EXPECT_EQ(std::string(withDomain->identity.c_str()), "CORP\\alice");
    EXPECT_EQ(std::string(withDomain->routingIdentity.c_str()), "anonymous");
    // A routing identity equal to the identity is no outer identity of its own.
    const auto sameAsIdentity = ReadEapUserCredentials(
        Changed(document, "<MsPeap:RoutingIdentity>anonymous<", "<MsPeap:RoutingIdentity>alice<"));
    ASSERT_TRUE(sameAsIdentity);
    // The document is still accepted: the user and password are usable, and an empty outer
    // identity tells the caller that there is none to set.
    EXPECT_TRUE(sameAsIdentity->routingIdentity.empty());

    // The namespace row keeps the MsChapV2 prefix but binds it to another URI, so elements have to
    // be matched by namespace and not by prefix. The entity row drops the XML declaration because
    // nothing may stand before one. The last row keeps the first half of the text, which leaves
    // elements open.
    const std::pair<std::string, std::string> refused[] = {
        {"no user name", Changed(document, "<MsChapV2:Username>alice</MsChapV2:Username>", "")},
        {"an empty user name", Changed(document, ">alice</MsChapV2:Username>", "></MsChapV2:Username>")},
        {"the user name in another namespace",
         Changed(document, "xmlns:MsChapV2=\"http://www.microsoft.com/provisioning/MsChapV2UserPropertiesV1\"",
                 "xmlns:MsChapV2=\"urn:other\"")},
        {"an entity", "<!DOCTYPE x [<!ENTITY e \"alice\">]>" + Changed(document, "<?xml version=\"1.0\"?>", "")},
        {"cut short", document.substr(0, document.size() / 2)},
    };
    for (const auto& [what, text] : refused) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ReadEapUserCredentials(text));
    }
}
