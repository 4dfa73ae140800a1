#pragma once
// The EAP user-credentials document stored with the secure network's
// profile: PEAP with inner EAP-MSCHAPv2, in the namespaces of Microsoft's
// EAP host provisioning schemas, on one line.
#include <string>
#include <string_view>

#include "platform/protect_memory.h"

// Every block it frees is wiped: the document holds the password.
using EapUserDocument = SecretText;

// The user name goes into the PEAP routing identity and the MSCHAPv2 user
// name, the password into the MSCHAPv2 password; both as character data.
EapUserDocument BuildEapUserDocument(std::u16string_view user, std::u16string_view password);
