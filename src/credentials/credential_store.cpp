#include "credentials/credential_store.h"

#include <algorithm>
#include <array>

#include "base/paths.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/protect.h"

namespace {

constexpr std::u16string_view kDescription = u"NVXClient";
// Part of the stored format: UnprotectSecret finds the entropy by counting this many bytes from
// the end, so another size would split existing values in the wrong place.
constexpr std::size_t kEntropySize = 32;
using Entropy = std::array<std::uint8_t, kEntropySize>;

// Low byte first: "A" (0x0041) becomes 41 00. Reserving the full size up front avoids
// reallocation, so no partial copy of the secret is left in an outgrown buffer.
SecretBytes Utf16LeBytes(std::u16string_view text)
{
    SecretBytes bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// Code units up to the first NUL; the output's old buffer is cleared before
// it can be released.
void AssignUtf16Le(std::u16string& out, const SecretBytes& bytes)
{
    std::size_t units = 0;
    // Both bytes must be zero to end the text, so 0x0100, stored as 00 01, is kept. The bytes 41
    // 00 00 00 42 00 give one unit, and an odd last byte is ignored.
    while (units < bytes.size() / 2 && (bytes[2 * units] | bytes[2 * units + 1]) != 0)
        ++units;
    WipeString(out);
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i)
        out.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

std::span<const std::uint8_t> ValueBytes(const CRegValueData& value)
{
    return {value.Data(), value.Size()};
}

}  // namespace

// A missing and an empty setting both select the default. With the program in /opt/app, the
// setting "store" gives /opt/app/store.
MachineStore LocalMachineStore()
{
    const auto setting = ReadSetting("machineStore");
    if (!setting || setting->empty())
        return MachineStore(kDefaultMachineStore);
    std::filesystem::path folder(*setting);
    if (folder.is_relative())
        folder = std::filesystem::path(ToUtf8(GetExeFolder())) / folder;
    return MachineStore(folder);
}

bool ProtectSecret(const MachineStore& machine, std::span<const std::uint8_t> secret, std::vector<std::uint8_t>& value)
{
    const MachineProtection protection(machine.Folder());
    Entropy inner{};
    Entropy outer{};
    std::vector<std::uint8_t> innerBlob;
    if (!SystemRandomBytes(inner) || !protection.Protect(secret, kDescription, inner, innerBlob))
        return false;
    SecretBytes middle(innerBlob.begin(), innerBlob.end());
    middle.insert(middle.end(), inner.begin(), inner.end());
    std::vector<std::uint8_t> outerBlob;
    if (!SystemRandomBytes(outer) || !protection.Protect(middle, kDescription, outer, outerBlob))
        return false;
    outerBlob.insert(outerBlob.end(), outer.begin(), outer.end());
    value.swap(outerBlob);
    return true;
}

bool UnprotectSecret(const MachineStore& machine, std::span<const std::uint8_t> value, SecretBytes& secret)
{
    // At least one blob byte must precede the entropy; this also keeps the subtraction below from
    // wrapping. A value of 200 bytes splits into 168 of blob and 32 of entropy.
    if (value.size() <= kEntropySize)
        return false;
    const MachineProtection protection(machine.Folder());
    SecretBytes middle;
    if (!protection.Unprotect(value.first(value.size() - kEntropySize), value.last(kEntropySize), middle))
        return false;
    if (middle.size() <= kEntropySize)
        return false;
    const std::span<const std::uint8_t> inner(middle);
    SecretBytes result;
    if (!protection.Unprotect(inner.first(inner.size() - kEntropySize), inner.last(kEntropySize), result))
        return false;
    secret.swap(result);
    return true;
}

bool WriteRegistryValues(const MachineStore& root, std::u16string_view path,
                         const std::vector<const CRegValueData*>& values)
{
    auto key = root.CreateKey(path);
    if (!key)
        return false;
    bool result = false;
    for (const CRegValueData* value : values) {
        // The first null entry, unnamed value or failed set ends the loop, and the values after it
        // are not tried.
        if (!value || !value->Name() || !key->SetValue(value->Name(), value->Type(), value->Data(), value->Size())) {
            result = false;
            break;
        }
        result = true;
    }
    // What was set before a failure is still written, as each set would be.
    if (!key->Flush())
        result = false;
    return result;
}

bool ReadRegistryValues(const MachineStore& root, std::u16string_view path,
                        const std::map<std::u16string, std::uint32_t>& expected, RegValueMap& values)
{
    const auto key = root.OpenKey(path);
    if (!key)
        return false;
    SecretBytes buffer(kRegistryReadLimit);
    for (const auto& [name, expectedType] : expected) {
        std::fill(buffer.begin(), buffer.end(), 0);
        std::uint32_t type = 0;
        std::size_t size = 0;
        if (!key->QueryValue(name, type, buffer.data(), buffer.size(), size) || type != expectedType)
            return false;
        const auto entry = values.try_emplace(name).first;
        std::unique_ptr<CRegValueData>& slot = entry->second;
        // The object borrows its name from the map key, which stays put.
        const char16_t* storedName = entry->first.c_str();
        switch (type) {
        case REG_SZ: {
            std::u16string text;
            for (std::size_t i = 0; i + 1 < size && (buffer[i] | buffer[i + 1]) != 0; i += 2)
                text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
            slot = std::make_unique<CRegString>(storedName, std::move(text));
            break;
        }
        case REG_BINARY:
            slot = std::make_unique<CRegBlob>(storedName, buffer.data(), static_cast<std::uint32_t>(size), false);
            break;
        case REG_DWORD:
            slot = std::make_unique<CRegDWord>(
                storedName, static_cast<std::uint32_t>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) |
                                                       (static_cast<std::uint32_t>(buffer[3]) << 24)));
            break;
        default: values.erase(entry); return false;
        }
    }
    return true;
}

bool SaveCredentials(std::u16string_view path, std::u16string_view user, std::u16string_view password)
{
    return SaveCredentials(LocalMachineStore(), path, user, password);
}

bool SaveCredentials(const MachineStore& machine, std::u16string_view path, std::u16string_view user,
                     std::u16string_view password)
{
    std::vector<std::uint8_t> protectedUser;
    std::vector<std::uint8_t> protectedPassword;
    if (!ProtectSecret(machine, Utf16LeBytes(user), protectedUser) ||
        !ProtectSecret(machine, Utf16LeBytes(password), protectedPassword))
        return false;
    const CRegBlob userValue(u"user", protectedUser.data(), static_cast<std::uint32_t>(protectedUser.size()), true);
    const CRegBlob passwordValue(u"pwd", protectedPassword.data(), static_cast<std::uint32_t>(protectedPassword.size()),
                                 true);
    return WriteRegistryValues(machine, path, {&userValue, &passwordValue});
}

bool LoadCredentials(std::u16string& user, std::u16string& password)
{
    return LoadCredentials(LocalMachineStore(), user, password);
}

bool LoadCredentials(const MachineStore& machine, std::u16string& user, std::u16string& password)
{
    RegValueMap values;
    if (!ReadRegistryValues(machine, kCredentialsKeyPath, {{u"user", REG_BINARY}, {u"pwd", REG_BINARY}}, values))
        return false;
    SecretBytes clearUser;
    SecretBytes clearPassword;
    // The at calls cannot throw: ReadRegistryValues returned true, so both names are in the map.
    if (!UnprotectSecret(machine, ValueBytes(*values.at(u"user")), clearUser) ||
        !UnprotectSecret(machine, ValueBytes(*values.at(u"pwd")), clearPassword))
        return false;
    AssignUtf16Le(user, clearUser);
    AssignUtf16Le(password, clearPassword);
    return true;
}

bool DeleteCredentials()
{
    return DeleteCredentials(LocalMachineStore());
}

bool DeleteCredentials(const MachineStore& machine)
{
    return machine.DeleteKey(kCredentialsKeyPath);
}

bool CredentialsKeyGone()
{
    return LocalMachineStore().KeyIsGone(kCredentialsKeyPath);
}
