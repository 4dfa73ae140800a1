#pragma once
// The user name given to the secure network for the operator whose user
// names carry the password: local part, "|", the encrypted password in
// base64, realm. The encoder's key and initialisation vector are the
// installation's secret settings "key1" and "iv" (32 hex digits each).
#include <string>
#include <string_view>

// Output is left as it was on failure: a missing or malformed key setting,
// a password longer than 255 bytes in the ANSI code page, a "|" in the
// local part, or a NUL character in either input.
bool EncodeCredential(std::u16string& output, std::u16string_view user, std::u16string_view password);
