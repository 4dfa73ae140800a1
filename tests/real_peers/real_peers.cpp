/*
 * Lets the tests drive a live NetworkManager and read back what it stored. Commands go through
 * RunProgram, directly or wrapped in setpriv for another user, and the test users' names come from
 * the environment. Keyfiles are parsed into plain maps, from which the connections carrying the
 * owner mark are picked. WriteSecureNetwork instead calls the provider's own code, building
 * profile and credentials first and opening the client last.
 */
#include "real_peers.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "base/text.h"
#include "platform/wlan/networkmanager/eap_user_credentials.h"
#include "platform/wlan/networkmanager/network_manager_client.h"
#include "platform/wlan/networkmanager/secure_connection.h"
#include "platform/wlan/networkmanager/secure_connection_writer.h"
#include "platform/wlan/networkmanager/secure_profile.h"
#include "platform/wlan/nvxwlan.h"
#include "support/provisioning_installation.h"
#include "wlan/eap_user_document.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kBound{10000};

// An unset variable reads as an empty string, since a std::string must not be built from null.
// RealRadius skips its tests when OwnerUser is empty.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

ToolRun RunProgram(const std::vector<std::string>& argv)
{
    return RunToolFully(argv, true);
}

ToolRun RunProgramAs(const std::string& user, const std::vector<std::string>& argv)
{
    // The user's name serves as group name too, so a group of that name has to exist. The closing
    // -- keeps setpriv from taking the program's own options as its own.
    std::vector<std::string> full = {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--"};
    full.insert(full.end(), argv.begin(), argv.end());
    return RunProgram(full);
}

std::string FirstLine(const std::string& text)
{
    // Without a line break find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

std::string OwnerUser()
{
    return Environment("NVX_REAL_PEERS_OWNER");
}

std::string OtherUser()
{
    return Environment("NVX_REAL_PEERS_OTHER");
}

std::optional<Keyfile> ReadKeyfile(const fs::path& path)
{
    GKeyFile* file = g_key_file_new();
    std::optional<Keyfile> read;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        read.emplace();
        gchar** groups = g_key_file_get_groups(file, nullptr);
        for (gchar** group = groups; *group; ++group) {
            // Creates the group's entry even if no key follows, so an empty group still shows up
            // in the map.
            auto& values = (*read)[*group];
            gchar** keys = g_key_file_get_keys(file, *group, nullptr, nullptr);
            for (gchar** key = keys; key && *key; ++key) {
                // The raw text, with escapes left as they stand in the file; g_key_file_get_string
                // would resolve them.
                gchar* value = g_key_file_get_value(file, *group, *key, nullptr);
                values[*key] = value ? value : "";
                g_free(value);
            }
            g_strfreev(keys);
        }
        g_strfreev(groups);
    }
    g_key_file_free(file);
    return read;
}

std::vector<fs::path> ConnectionFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSystemConnections))
        files.push_back(entry.path());
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> OwnConnectionFiles()
{
    std::vector<fs::path> own;
    for (const fs::path& file : ConnectionFiles()) {
        const auto keyfile = ReadKeyfile(file);
        // The contains checks come first because at throws on a missing group. Files that can't be
        // parsed are passed over.
        if (keyfile && keyfile->contains("user") && keyfile->at("user").contains("example.nuvella.connect.owner"))
            own.push_back(file);
    }
    return own;
}

void DeleteAllConnections()
{
    // The whole list is taken before the first deletion; terse output puts one UUID on each line.
    const ToolRun list = RunProgram({"nmcli", "-t", "-f", "UUID", "connection", "show"});
    std::istringstream lines(list.output);
    for (std::string uuid; std::getline(lines, uuid);) {
        if (!uuid.empty())
            RunProgram({"nmcli", "connection", "delete", "uuid", uuid});
    }
}

uint32_t WriteSecureNetwork(const fs::path& installation, const std::string& interfaceName,
                            const std::u16string& userAsSent, const std::u16string& password,
                            const std::string& account)
{
    const std::optional<SecureNetworkProfile> profile =
        ParseSecureNetworkProfile(JoinedLines(ShippedProfileTemplate()));
    const EapUserDocument document = BuildEapUserDocument(userAsSent, password);
    const std::optional<EapUserCredentials> credentials =
        ReadEapUserCredentials(ToUtf8({document.data(), document.size()}));
    if (!profile || !credentials)
        return NVXWLAN_ERROR_BAD_PROFILE;
    uint32_t error = 0;
    const std::unique_ptr<NetworkManagerClient> client = NetworkManagerClient::Connect(kBound, error);
    if (!client)
        return error;
    // Named so that it lives until the write below has returned.
    const NetworkManagerClient::Call call(*client, kBound);
    return WriteSecureConnection(*client, *profile, interfaceName, SecureNetworkCaFile(installation), *credentials,
                                 account);
}
