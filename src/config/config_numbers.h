#pragma once
// Numbers of the configuration file: signed 64-bit decimals.
#include <cstdint>
#include <string>
#include <string_view>

// Reads like strtoll in base 10: leading white space and one sign are
// accepted, reading stops at the first non-digit, no digits give 0, and a
// value out of range gives the nearest 64-bit limit.
int64_t ParseConfigNumber(std::u16string_view text);

// Signed decimal, no leading zeros, "-" before negative values.
std::u16string FormatConfigNumber(int64_t number);
