#pragma once
// What the tests against the real NetworkManager share. They run inside
// in_namespaces.sh, beside a NetworkManager, polkitd and system bus of
// their own, with two test users that exist only there.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_tool.h"

// A program's exit code and what it wrote to standard output and error.
ToolRun RunProgram(const std::vector<std::string>& argv);
// The same as a local user, with that user's ids and no other groups.
ToolRun RunProgramAs(const std::string& user, const std::vector<std::string>& argv);

// The text up to its first line break.
std::string FirstLine(const std::string& text);

// The user who sets the secure network up, and another local user.
std::string OwnerUser();
std::string OtherUser();

// The folder NetworkManager keeps its system connections in.
inline const std::filesystem::path kSystemConnections = "/etc/NetworkManager/system-connections";

// A keyfile's groups, each key to its value as written.
using Keyfile = std::map<std::string, std::map<std::string, std::string>>;
std::optional<Keyfile> ReadKeyfile(const std::filesystem::path& path);

// The connection files NetworkManager wrote, and those that carry our mark.
std::vector<std::filesystem::path> ConnectionFiles();
std::vector<std::filesystem::path> OwnConnectionFiles();

// Deletes every connection NetworkManager has, as root.
void DeleteAllConnections();

// The secure network as the provider writes it once the device is known:
// the shipped profile template, the EAP user document the program builds
// for the user name as sent (encoded for oakcell users) and the password,
// the CA store the installation's settings name, written for the interface
// and private to the account. 0 or a WLAN error number.
uint32_t WriteSecureNetwork(const std::filesystem::path& installation, const std::string& interfaceName,
                            const std::u16string& userAsSent, const std::u16string& password,
                            const std::string& account);
