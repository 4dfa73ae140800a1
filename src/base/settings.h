#pragma once
// Settings of this installation, from "settings.ini" beside the program:
// one "name=value" per line; blank lines, "#"/";" comments and "[section]"
// lines are passed over. Only an administrator can write the file.
#include <chrono>
#include <optional>
#include <string>

// The value of a setting, white space around it removed; none when the file
// or the name is missing.
std::optional<std::string> ReadSetting(const std::string& name);
// The same from the settings.ini of another folder (a library loaded from
// the installation folder reads its own).
std::optional<std::string> ReadSettingIn(const std::string& folder, const std::string& name);

// The installation's secrets (the credential encoder's "key1" and "iv") lie
// in a file of the same form beside settings.ini that only root can read,
// since the window program, which reads settings.ini, runs as the user.
inline constexpr char kSecretSettingsFile[] = "keys.ini";
std::optional<std::string> ReadSecretSetting(const std::string& name);
// A time in milliseconds from the settings.ini of the folder: fallback when
// missing or not a positive whole number, at most longest.
std::chrono::milliseconds ReadMillisecondsSettingIn(const std::string& folder, const std::string& name,
                                                    std::chrono::milliseconds fallback,
                                                    std::chrono::milliseconds longest);
