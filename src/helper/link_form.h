#pragma once
// One form for a link however it was written: as a page holds it, or as the
// browser engine hands it over after its own escaping. Two texts with the
// same form make the same request.
#include <string>
#include <string_view>

// The link with its scheme and host in lower case, the scheme's own port
// left out, an empty path as "/", "." and ".." segments resolved, "\" in
// the path as "/", tabs and line ends dropped, characters outside ASCII
// %-encoded as UTF-8, and %-escapes of characters that never delimit
// anything (letters, digits, "-._~" and the characters the engine escapes:
// space " < > ^ ` { | }) decoded; other escapes keep their meaning, in upper
// case. A text without "://" comes back trimmed only.
std::u16string LinkForm(std::u16string_view link);
