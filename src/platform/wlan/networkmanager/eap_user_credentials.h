#pragma once
// The identity and password inside an EAP user document for PEAP with
// MSCHAPv2 (EapHostUserCredentials), picked by namespace, never by prefix.
#include <optional>
#include <string_view>

#include "platform/protect_memory.h"

struct EapUserCredentials {
    // The inner identity: "domain\user" when a logon domain is given.
    SecretUtf8 identity;
    // The outer identity, when the document names one apart from the user.
    SecretUtf8 routingIdentity;
    SecretUtf8 password;

    EapUserCredentials() = default;
    EapUserCredentials(EapUserCredentials&&) = default;
    EapUserCredentials& operator=(EapUserCredentials&&) = default;
    ~EapUserCredentials();
};

// None for a document that is not well-formed, has a DTD, or lacks the
// PEAP/MSCHAPv2 user name.
std::optional<EapUserCredentials> ReadEapUserCredentials(std::string_view document);
