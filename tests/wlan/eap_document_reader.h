#pragma once
// Reads an EAP user-credentials document as the WLAN service would: parsed
// as XML, its parts picked by namespace, never by prefix.
#include <optional>
#include <string>
#include <string_view>

// The string value of an XPath expression over the document, with these
// prefixes bound:
//   h  EapHostUserCredentials        c  EapCommon
//   m  BaseEapMethodUserCredentials  u  BaseEapUserPropertiesV1
//   p  MsPeapUserPropertiesV1        v  MsChapV2UserPropertiesV1
// None when the document is not well-formed XML.
std::optional<std::string> EapXPathValue(std::string_view document, const char* expression);

// The parts the credentials go into.
inline constexpr char kEapRoutingIdentity[] =
    "/h:EapHostUserCredentials/h:Credentials/u:Eap/p:EapType/p:RoutingIdentity";
inline constexpr char kEapUsername[] =
    "/h:EapHostUserCredentials/h:Credentials/u:Eap/p:EapType/u:Eap/v:EapType/v:Username";
inline constexpr char kEapPassword[] =
    "/h:EapHostUserCredentials/h:Credentials/u:Eap/p:EapType/u:Eap/v:EapType/v:Password";
