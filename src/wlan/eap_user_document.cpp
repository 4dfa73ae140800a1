#include "wlan/eap_user_document.h"

namespace {

constexpr std::u16string_view kHead =
    u"<?xml version=\"1.0\"?>"
    u"<EapHostUserCredentials xmlns=\"http://www.microsoft.com/provisioning/EapHostUserCredentials\""
    u" xmlns:eapCommon=\"http://www.microsoft.com/provisioning/EapCommon\""
    u" xmlns:baseEap=\"http://www.microsoft.com/provisioning/BaseEapMethodUserCredentials\">"
    u"<EapMethod><eapCommon:Type>25</eapCommon:Type><eapCommon:AuthorId>0</eapCommon:AuthorId></EapMethod>"
    u"<Credentials xmlns:eapUser=\"http://www.microsoft.com/provisioning/EapUserPropertiesV1\""
    u" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    u" xmlns:baseEap=\"http://www.microsoft.com/provisioning/BaseEapUserPropertiesV1\""
    u" xmlns:MsPeap=\"http://www.microsoft.com/provisioning/MsPeapUserPropertiesV1\""
    u" xmlns:MsChapV2=\"http://www.microsoft.com/provisioning/MsChapV2UserPropertiesV1\">"
    u"<baseEap:Eap><baseEap:Type>25</baseEap:Type><MsPeap:EapType><MsPeap:RoutingIdentity>";
constexpr std::u16string_view kBeforeUsername =
    u"</MsPeap:RoutingIdentity><baseEap:Eap><baseEap:Type>26</baseEap:Type><MsChapV2:EapType><MsChapV2:Username>";
constexpr std::u16string_view kBeforePassword = u"</MsChapV2:Username><MsChapV2:Password>";
constexpr std::u16string_view kTail =
    u"</MsChapV2:Password><MsChapV2:LogonDomain></MsChapV2:LogonDomain></MsChapV2:EapType></baseEap:Eap>"
    u"</MsPeap:EapType></baseEap:Eap></Credentials></EapHostUserCredentials>";

// Written straight into the document rather than through EscapeMarkup, whose
// growing UTF-8 copies of the password would be freed without being wiped.
void AppendCharacterData(EapUserDocument& document, std::u16string_view value)
{
    for (const char16_t c : value) {
        switch (c) {
        case u'&': document += u"&amp;"; break;
        case u'<': document += u"&lt;"; break;
        case u'>': document += u"&gt;"; break;
        default: document += c;
        }
    }
}

}  // namespace

std::u16string AnonymousOuterIdentity(std::u16string_view user)
{
    const std::size_t at = user.find(u'@');
    const bool oneRealm =
        at != std::u16string_view::npos && at + 1 < user.size() && user.find(u'@', at + 1) == std::u16string_view::npos;
    return std::u16string(u"anonymous") + (oneRealm ? std::u16string(user.substr(at)) : std::u16string());
}

EapUserDocument BuildEapUserDocument(std::u16string_view user, std::u16string_view password)
{
    EapUserDocument document;
    document += kHead;
    AppendCharacterData(document, AnonymousOuterIdentity(user));
    document += kBeforeUsername;
    AppendCharacterData(document, user);
    document += kBeforePassword;
    AppendCharacterData(document, password);
    document += kTail;
    return document;
}
