#pragma once
// The EAP user-credentials document stored with the secure network's
// profile: PEAP with inner EAP-MSCHAPv2, in the namespaces of Microsoft's
// EAP host provisioning schemas, on one line.
#include <string>
#include <string_view>

#include "platform/protect_memory.h"

// Every block it frees is wiped: the document holds the password.
using EapUserDocument = SecretText;

// The user name (as sent, encoded or not) goes into the MSCHAPv2 user name
// and the password into the MSCHAPv2 password, both as character data; the
// PEAP routing identity, sent in the clear before the tunnel is up and the
// server checked, carries only the realm (AnonymousOuterIdentity).
EapUserDocument BuildEapUserDocument(std::u16string_view user, std::u16string_view password);

// "anonymous@" and the realm of the user name when it has exactly one "@"
// with a realm after it, else "anonymous". An oakcell name with two "@" has
// no realm to its encoder, and its cipher text follows the last "@": none
// of that may go in the clear.
std::u16string AnonymousOuterIdentity(std::u16string_view user);
