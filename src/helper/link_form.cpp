#include "helper/link_form.h"

#include <vector>

#include "base/text.h"

namespace {

// -1 for any character but a hexadecimal digit.
int HexValue(char16_t c)
{
    return c < 0x80 ? HexDigitValue(static_cast<char>(c)) : -1;
}

char16_t HexDigit(int value)
{
    return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + value - 10);
}

// Characters whose escape means nothing more than the character itself.
bool DecodesFreely(int c)
{
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    return unreserved || c == ' ' || c == '"' || c == '<' || c == '>' || c == '^' || c == '`' || c == '{' || c == '|' ||
           c == '}';
}

void AppendEscaped(std::u16string& out, unsigned byte)
{
    out.push_back(u'%');
    out.push_back(HexDigit(static_cast<int>(byte >> 4)));
    out.push_back(HexDigit(static_cast<int>(byte & 15)));
}

// Escapes as above; characters outside ASCII become their UTF-8 bytes.
std::u16string NormaliseEscapes(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const int high = c == u'%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            const int value = high * 16 + low;
            if (DecodesFreely(value))
                out.push_back(static_cast<char16_t>(value));
            else
                AppendEscaped(out, static_cast<unsigned>(value));
            i += 2;
            continue;
        }
        if (c < 0x80) {
            out.push_back(c);
            continue;
        }
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            units = 2;
        for (const char byte : ToUtf8(text.substr(i, units)))
            AppendEscaped(out, static_cast<unsigned char>(byte));
        i += units - 1;
    }
    return out;
}

// The path with its "." and ".." segments resolved, as a browser does; an
// escaped dot is decoded by then.
std::u16string ResolveDotSegments(std::u16string_view path)
{
    std::vector<std::u16string_view> segments;
    size_t start = 1;  // the path begins with "/"
    bool endsInFolder = false;
    while (start <= path.size()) {
        size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        endsInFolder = false;
        if (segment == u"..") {
            if (!segments.empty())
                segments.pop_back();
            endsInFolder = true;
        } else if (segment == u".") {
            endsInFolder = true;
        } else {
            segments.push_back(segment);
        }
        if (last)
            break;
        start = end + 1;
    }
    std::u16string out;
    for (const auto segment : segments) {
        out.push_back(u'/');
        out.append(segment);
    }
    if (endsInFolder || out.empty())
        out.push_back(u'/');
    return out;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && text.front() <= u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ')
        text.remove_suffix(1);
    return text;
}

// The authority in lower case, without the scheme's own port.
std::u16string AuthorityForm(std::u16string_view authority, std::u16string_view scheme)
{
    std::u16string out;
    const size_t at = authority.rfind(u'@');
    const size_t hostStart = at == std::u16string_view::npos ? 0 : at + 1;
    out.append(authority.substr(0, hostStart));
    std::u16string_view host = authority.substr(hostStart);
    const size_t colon = host.rfind(u':');
    if (colon != std::u16string_view::npos && host.find(u']', colon) == std::u16string_view::npos) {
        const std::u16string_view port = host.substr(colon + 1);
        const bool defaultPort =
            port.empty() || (scheme == u"https" && port == u"443") || (scheme == u"http" && port == u"80");
        if (defaultPort)
            host = host.substr(0, colon);
    }
    for (const char16_t c : host)
        out.push_back(FoldAscii(c));
    return out;
}

}  // namespace

std::u16string LinkForm(std::u16string_view link)
{
    std::u16string text;
    for (const char16_t c : Trimmed(link))
        if (c != u'\t' && c != u'\n' && c != u'\r')
            text.push_back(c);
    const size_t schemeEnd = text.find(u"://");
    if (schemeEnd == std::u16string::npos || schemeEnd == 0)
        return text;
    std::u16string scheme;
    for (size_t i = 0; i < schemeEnd; ++i)
        scheme.push_back(FoldAscii(text[i]));
    const size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = text.find_first_of(u"/?#\\", authorityStart);
    if (authorityEnd == std::u16string::npos)
        authorityEnd = text.size();

    size_t pathEnd = text.find_first_of(u"?#", authorityEnd);
    if (pathEnd == std::u16string::npos)
        pathEnd = text.size();
    std::u16string path = text.substr(authorityEnd, pathEnd - authorityEnd);
    ReplaceAll(path, u"\\", u"/");
    if (path.empty())
        path = u"/";

    return scheme + u"://" +
           AuthorityForm(std::u16string_view(text).substr(authorityStart, authorityEnd - authorityStart), scheme) +
           ResolveDotSegments(NormaliseEscapes(path)) + NormaliseEscapes(std::u16string_view(text).substr(pathEnd));
}
