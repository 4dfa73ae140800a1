#pragma once
// Values put into a form body (name=value pairs joined by "&").
#include <string>
#include <string_view>

// Percent-escapes what a form decoder would misread: "%", "&", "+" and
// control characters. Every other character stays as it is, so a value
// without these is sent byte for byte as typed.
std::u16string EscapeFormValue(std::u16string_view value);
