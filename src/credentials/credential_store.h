#pragma once
// The user's user name and password, stored protected twice in the
// local-machine store: two REG_BINARY values "user" and "pwd" under one key.
// A protected value is the outer protected blob followed by its 32-byte
// entropy; the outer blob's content is the inner blob followed by its own
// 32-byte entropy. Entropies are not secret.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "credentials/reg_value.h"
#include "platform/machine_store.h"
#include "platform/protect_memory.h"

inline constexpr std::u16string_view kCredentialsKeyPath = u"Software\\Orvanis\\NVxConnect";
inline constexpr const char* kDefaultMachineStore = "/var/lib/nuvella-connect";
// The largest value ReadRegistryValues takes.
inline constexpr std::size_t kRegistryReadLimit = 8192;

// The local-machine store of this installation: the folder of the
// "machineStore" setting (a relative one lies beside the program), else
// /var/lib/nuvella-connect.
MachineStore LocalMachineStore();

bool ProtectSecret(const MachineStore& machine, std::span<const std::uint8_t> secret, std::vector<std::uint8_t>& value);
bool UnprotectSecret(const MachineStore& machine, std::span<const std::uint8_t> value, SecretBytes& secret);

// True when every value was written; the key is created even for an empty
// list, which gives false. The values reach the key's file in one write.
bool WriteRegistryValues(const MachineStore& root, std::u16string_view path,
                         const std::vector<const CRegValueData*>& values);

// The objects read, each named by its map key.
using RegValueMap = std::map<std::u16string, std::unique_ptr<CRegValueData>>;
// True when every expected value exists with its expected type and fits in
// 8192 bytes.
bool ReadRegistryValues(const MachineStore& root, std::u16string_view path,
                        const std::map<std::u16string, std::uint32_t>& expected, RegValueMap& values);

// The program's operations use the store of LocalMachineStore().
bool SaveCredentials(std::u16string_view path, std::u16string_view user, std::u16string_view password);
bool SaveCredentials(const MachineStore& machine, std::u16string_view path, std::u16string_view user,
                     std::u16string_view password);
// The outputs change only when both values were read and unprotected.
bool LoadCredentials(std::u16string& user, std::u16string& password);
bool LoadCredentials(const MachineStore& machine, std::u16string& user, std::u16string& password);
// Removes the key; callers may ignore the result.
bool DeleteCredentials();
bool DeleteCredentials(const MachineStore& machine);
// True only when the credential key's file does not exist.
bool CredentialsKeyGone();
