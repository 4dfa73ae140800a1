#pragma once
// What the journal may be told about a value that carries a secret: the
// one place where such values become log text.
#include <string>
#include <string_view>

enum class SecretKind {
    Password,
    // The portal's token: only its length.
    Token,
    // A user name: only its realm, "…@oakcell.example".
    UserName,
    // The user name encoded with the password in it.
    EncodedName,
    // The body of a post or of an answer.
    Body,
};

std::string LogTextOf(SecretKind kind, std::u16string_view value);
