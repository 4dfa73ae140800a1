/*
 * Parses an EAP user document, walks down to its PEAP and inner MSCHAPv2 parts, and copies the
 * names and password into strings that wipe their memory. A missing or empty user name ends the
 * read with no result, while domain, outer identity and password may be absent and are then empty.
 * The parsed tree holds the same secrets, so it is wiped on every way out.
 */
#include "platform/wlan/networkmanager/eap_user_credentials.h"

#include "platform/wlan/provider_xml.h"

namespace {

constexpr std::size_t kMaxDocumentBytes = 64 * 1024;

constexpr char kHostNs[] = "http://www.microsoft.com/provisioning/EapHostUserCredentials";
constexpr char kBaseEapNs[] = "http://www.microsoft.com/provisioning/BaseEapUserPropertiesV1";
constexpr char kPeapNs[] = "http://www.microsoft.com/provisioning/MsPeapUserPropertiesV1";
constexpr char kMsChapV2Ns[] = "http://www.microsoft.com/provisioning/MsChapV2UserPropertiesV1";

// The document's own text is wiped before it is freed.
struct WipedDocument {
    ProviderXmlDocument document;
    // A destructor's body runs before its members are destroyed, so the tree still exists while
    // its text is wiped.
    ~WipedDocument() { WipeDocumentText(document.get()); }
};

SecretUtf8 SecretElementText(const xmlNode* element)
{
    // A missing element and an empty one look the same to the caller.
    return ElementText<SecretUtf8>(element).value_or(SecretUtf8());
}

}  // namespace

EapUserCredentials::~EapUserCredentials()
{
    WipeString(identity);
    WipeString(routingIdentity);
    WipeString(password);
}

std::optional<EapUserCredentials> ReadEapUserCredentials(std::string_view document)
{
    const WipedDocument parsed{ParseProviderXml(document, kMaxDocumentBytes)};
    const xmlNode* root = parsed.document ? xmlDocGetRootElement(parsed.document.get()) : nullptr;
    if (!IsElement(root, kHostNs, "EapHostUserCredentials"))
        return std::nullopt;
    // The outer EapType holds PEAP's own settings and a nested Eap, whose EapType holds the
    // MSCHAPv2 ones. The levels are not tested one by one; a gap shows up as a missing user name.
    const xmlNode* peap = FindChildElement(
        FindChildElement(FindChildElement(root, kHostNs, "Credentials"), kBaseEapNs, "Eap"), kPeapNs, "EapType");
    const xmlNode* msChapV2 = FindChildElement(FindChildElement(peap, kBaseEapNs, "Eap"), kMsChapV2Ns, "EapType");
    const xmlNode* user = FindChildElement(msChapV2, kMsChapV2Ns, "Username");
    if (!user)
        return std::nullopt;
    EapUserCredentials credentials;
    const SecretUtf8 domain = SecretElementText(FindChildElement(msChapV2, kMsChapV2Ns, "LogonDomain"));
    const SecretUtf8 name = SecretElementText(user);
    if (name.empty())
        return std::nullopt;
    // Room for domain, backslash and name at once, so the text is not moved while it is put
    // together: "CORP" and "anna" need 4 + 1 + 4 = 9.
    credentials.identity.reserve(domain.size() + 1 + name.size());
    if (!domain.empty())
        credentials.identity.append(domain).append(1, '\\');
    credentials.identity.append(name);
    credentials.routingIdentity = SecretElementText(FindChildElement(peap, kPeapNs, "RoutingIdentity"));
    // An outer identity equal to the full inner one, domain included, counts as not given.
    if (credentials.routingIdentity == credentials.identity)
        WipeString(credentials.routingIdentity);
    credentials.password = SecretElementText(FindChildElement(msChapV2, kMsChapV2Ns, "Password"));
    return credentials;
}
