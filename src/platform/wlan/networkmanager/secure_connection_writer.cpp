#include "platform/wlan/networkmanager/secure_connection_writer.h"

#include "platform/wlan/networkmanager/secure_connection.h"
#include "platform/wlan/nvxwlan.h"

std::vector<NMRemoteConnection*> OwnConnections(NMClient* objects, const std::string& name,
                                                const std::string* interfaceName)
{
    std::vector<NMRemoteConnection*> found;
    const GPtrArray* connections = nm_client_get_connections(objects);
    for (guint i = 0; connections && i < connections->len; ++i) {
        auto* connection = NM_CONNECTION(connections->pdata[i]);
        const char* id = nm_connection_get_id(connection);
        const char* boundTo = nm_connection_get_interface_name(connection);
        if (id && name == id && IsOwnConnection(connection) &&
            (!interfaceName || (boundTo && *interfaceName == boundTo)))
            found.push_back(NM_REMOTE_CONNECTION(connection));
    }
    return found;
}

uint32_t WriteSecureConnection(NetworkManagerClient& client, const SecureNetworkProfile& profile,
                               const std::string& interfaceName, const std::string& caFile,
                               const EapUserCredentials& credentials, const std::string& account)
{
    const std::vector<NMRemoteConnection*> own = OwnConnections(client.Objects(), profile.name, &interfaceName);
    NMRemoteConnection* existing = own.empty() ? nullptr : own.front();
    char* newUuid = existing ? nullptr : nm_utils_uuid_generate();
    const std::string uuid = existing ? nm_connection_get_uuid(NM_CONNECTION(existing)) : newUuid;
    g_free(newUuid);
    uint32_t error = 0;
    const GVariantPointer settings =
        BuildSecureConnection(profile, interfaceName, uuid, caFile, credentials, account, error);
    if (!settings)
        return error;
    return existing ? client.UpdateConnection(existing, settings.get())
                    : client.AddConnection(settings.get(), NM_SETTINGS_ADD_CONNECTION2_FLAG_TO_DISK);
}
