#pragma once
// The system ANSI code page of every byte border: Windows-1252.
#include <string>
#include <string_view>

#include "platform/protect_memory.h"

// Characters outside the code page become '?'.
std::string ToAnsi(std::u16string_view text);
// The same for text that holds a secret: every buffer of it is wiped.
SecretUtf8 ToAnsiSecret(std::u16string_view text);
std::u16string FromAnsi(std::string_view bytes);
