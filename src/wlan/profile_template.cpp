#include "wlan/profile_template.h"

#include <algorithm>

#include "base/paths.h"
#include "base/read_small_file.h"
#include "base/text.h"
#include "platform/protect_memory.h"

bool ReadProfileTemplate(std::u16string& text)
{
    std::string bytes;
    const bool read = ReadSmallFile(ToUtf8(GetExeFolder() + u"/" + kProfileTemplateFile), kProfileTemplateLimit, bytes);
    if (read) {
        std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
        // The document's own encoding unless it declares another: UTF-8. A
        // leading byte-order mark is no part of the text; bytes that are no
        // UTF-8 become U+FFFD.
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        const std::string_view content =
            std::string_view(bytes).substr(bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
        std::u16string decoded = FromUtf8(content);
        text.swap(decoded);
        WipeString(decoded);
    }
    // The template is the installer's, but it may carry secrets of its own.
    WipeString(bytes);
    return read;
}
