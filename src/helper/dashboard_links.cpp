#include "helper/dashboard_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "base/read_small_file.h"
#include "base/text.h"
#include "content/zip_extractor.h"
#include "helper/link_form.h"
#include "platform/codepage.h"
#include "platform/file_descriptor.h"

namespace {

constexpr size_t kMaxPageBytes = 4 << 20;

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// &amp; &lt; &gt; &quot; &apos; and numeric references; others stay.
std::u16string DecodeReferences(std::u16string_view text)
{
    static const std::pair<std::u16string_view, char16_t> kNamed[] = {
        {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.push_back(text[i]);
            continue;
        }
        const std::u16string_view rest = text.substr(i + 1);
        bool decoded = false;
        for (const auto& [name, value] : kNamed) {
            if (rest.starts_with(name)) {
                out.push_back(value);
                i += name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded && rest.starts_with(u"#")) {
            const bool hex = rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X');
            size_t at = hex ? 2 : 1;
            uint32_t value = 0;
            const size_t digitsStart = at;
            for (; at < rest.size() && at < digitsStart + 7; ++at) {
                const char16_t c = rest[at];
                const int digit = (c >= u'0' && c <= u'9')                          ? c - u'0'
                                  : hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - u'a' + 10
                                                                                    : -1;
                if (digit < 0)
                    break;
                value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            }
            if (at > digitsStart && at < rest.size() && rest[at] == u';' && value > 0 && value < 0x110000 &&
                (value < 0xD800 || value > 0xDFFF)) {
                if (value < 0x10000) {
                    out.push_back(static_cast<char16_t>(value));
                } else {
                    value -= 0x10000;
                    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
                    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
                }
                i += at + 1;
                decoded = true;
            }
        }
        if (!decoded)
            out.push_back(u'&');
    }
    return out;
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = name[name.size() - suffix.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != suffix[i])
            return false;
    }
    return true;
}

bool ReadPage(int folderFd, const char* name, std::string& bytes)
{
    const Fd file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.Get() >= 0 && ReadSmallOpenFile(file.Get(), kMaxPageBytes, bytes);
}

// Calls found for each page below the folder until it returns true.
bool AnyPage(int folderFd, size_t depth, const std::function<bool(const std::string&)>& found)
{
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return false;
    }
    bool hit = false;
    while (!hit) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode) && depth < kMaxZipEntryDepth) {
            const int child = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                hit = AnyPage(child, depth + 1, found);
        } else if (S_ISREG(info.st_mode) && (EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html"))) {
            std::string bytes;
            hit = ReadPage(::dirfd(dir), name.c_str(), bytes) && found(bytes);
        }
    }
    ::closedir(dir);
    return hit;
}

}  // namespace

std::vector<std::u16string> PageLinks(std::u16string_view page)
{
    std::vector<std::u16string> links;
    size_t i = 0;
    while ((i = page.find(u'<', i)) != std::u16string_view::npos) {
        ++i;
        if (page.substr(i).starts_with(u"!--")) {
            const size_t end = page.find(u"-->", i + 3);
            i = end == std::u16string_view::npos ? page.size() : end + 3;
            continue;
        }
        if (i >= page.size() || !IsLetter(page[i]))
            continue;
        while (i < page.size() && !IsSpace(page[i]) && page[i] != u'>' && page[i] != u'/')
            ++i;
        // The tag's attributes, up to its ">".
        while (i < page.size() && page[i] != u'>') {
            while (i < page.size() && (IsSpace(page[i]) || page[i] == u'/'))
                ++i;
            const size_t nameStart = i;
            while (i < page.size() && !IsSpace(page[i]) && page[i] != u'=' && page[i] != u'>' && page[i] != u'/')
                ++i;
            const std::u16string_view name = page.substr(nameStart, i - nameStart);
            while (i < page.size() && IsSpace(page[i]))
                ++i;
            if (i >= page.size() || page[i] != u'=')
                continue;
            ++i;
            while (i < page.size() && IsSpace(page[i]))
                ++i;
            size_t valueStart = i;
            size_t valueEnd = i;
            if (i < page.size() && (page[i] == u'"' || page[i] == u'\'')) {
                const char16_t quote = page[i];
                valueStart = i + 1;
                valueEnd = page.find(quote, valueStart);
                if (valueEnd == std::u16string_view::npos)
                    valueEnd = page.size();
                i = valueEnd < page.size() ? valueEnd + 1 : valueEnd;
            } else {
                while (i < page.size() && !IsSpace(page[i]) && page[i] != u'>')
                    ++i;
                valueEnd = i;
            }
            if (EqualsNoCase(name, u"href"))
                links.push_back(DecodeReferences(page.substr(valueStart, valueEnd - valueStart)));
        }
    }
    return links;
}

bool DashboardHoldsLink(const std::string& dashboardFolder, std::u16string_view linkForm)
{
    const int folder = ::open(dashboardFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    return AnyPage(folder, 0, [&](const std::string& bytes) {
        for (const std::u16string& link : PageLinks(FromAnsi(bytes)))
            if (LinkForm(link) == linkForm)
                return true;
        return false;
    });
}
