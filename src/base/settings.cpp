/*
 * Looks up one name at a time in a small text file. The public readers differ only in the folder
 * and file they choose; ReadSettingFrom does the search, and the milliseconds reader adds number
 * parsing on top. Nothing is cached: each call reads the file again, so an edit takes effect at
 * the next lookup.
 */
#include "base/settings.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "base/paths.h"
#include "base/read_small_file.h"
#include "base/text.h"

namespace {

// A settings file is a few lines; a larger one is no settings file.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> ReadSettingFrom(const std::string& file, const std::string& name)
{
    std::string content;
    // A file that is missing, unreadable or too large looks the same to the caller as a name that
    // is not set.
    if (!ReadSmallFile(file, kMaxSettingsBytes, content))
        return std::nullopt;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        // Tested after trimming, so an indented comment is passed over too. A "#" further along a
        // line stays part of the value.
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed[0] == '[')
            continue;
        const auto equals = trimmed.find('=');
        // The first "=" divides the line: "url = a=b" gives the name "url" and the value "a=b".
        // The first line with the name wins over later ones, and "name=" gives an empty value
        // rather than none.
        if (equals != std::string::npos && Trim(trimmed.substr(0, equals)) == name)
            return Trim(trimmed.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadSetting(const std::string& name)
{
    return ReadSettingIn(ToUtf8(GetExeFolder()), name);
}

std::optional<std::string> ReadSettingIn(const std::string& folder, const std::string& name)
{
    return ReadSettingFrom(folder + "/settings.ini", name);
}

std::optional<std::string> ReadSecretSetting(const std::string& name)
{
    return ReadSettingFrom(ToUtf8(GetExeFolder()) + "/" + kSecretSettingsFile, name);
}

std::chrono::milliseconds ReadMillisecondsSettingIn(const std::string& folder, const std::string& name,
                                                    std::chrono::milliseconds fallback,
                                                    std::chrono::milliseconds longest)
{
    const auto setting = ReadSettingIn(folder, name);
    if (!setting)
        return fallback;
    char* end = nullptr;
    const long long milliseconds = std::strtoll(setting->c_str(), &end, 10);
    // The whole text must be a number: "250" passes, while "250ms" stops at the "m" and, like "0"
    // or "-5", gives the fallback.
    if (setting->empty() || *end || milliseconds <= 0)
        return fallback;
    // A number too big for long long is read as the largest one and so ends up as longest. The
    // fallback itself is not capped.
    return std::min(std::chrono::milliseconds(milliseconds), longest);
}
