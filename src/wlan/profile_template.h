#pragma once
// The secure network's WLAN profile as the installation ships it: the file
// "profile.xml" beside the program.
#include <cstddef>
#include <string>

inline constexpr char16_t kProfileTemplateFile[] = u"profile.xml";
// A profile document is a few kilobytes; a larger file is no template.
inline constexpr std::size_t kProfileTemplateLimit = 64 * 1024;

// The file's lines joined with nothing between them (every "\r" and "\n"
// dropped). False when the file is missing, no regular file or over the
// limit; the output is changed only on success. The text may be empty.
bool ReadProfileTemplate(std::u16string& text);
