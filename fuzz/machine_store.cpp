// The machine store's key file as LoadCredentials meets it: any bytes at the
// credentials key. Credentials that load must save and load back the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "credentials/credential_store.h"
#include "fuzz_support.h"
#include "platform/machine_store.h"
#include "platform/protect.h"

namespace {

// The seeds' values were protected under this machine key, so that inputs
// made from them get past the decryption to the reading of the values.
constexpr std::array<std::uint8_t, 32> kSeedMachineKey = {
    0x6e, 0x76, 0x78, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x73, 0x65, 0x65, 0x64, 0x2d, 0x6d, 0x61,
    0x63, 0x68, 0x69, 0x6e, 0x65, 0x2d, 0x6b, 0x65, 0x79, 0x2d, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31,
};

const MachineStore& Store()
{
    static const MachineStore store = [] {
        MachineStore made(ScratchFolder() / "store");
        Require(MakePrivateFolder(made.Folder()) &&
                    WritePrivateFile(MachineProtection(made.Folder()).KeyFile(), kSeedMachineKey, true),
                "the machine store could not be laid out");
        return made;
    }();
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MachineStore& store = Store();
    Require(WritePrivateFile(store.KeyFile(kCredentialsKeyPath), {data, size}, true),
            "the input could not be written as the key file");

    if (const auto key = store.OpenKey(kCredentialsKeyPath)) {
        std::array<std::uint8_t, kRegistryReadLimit> buffer{};
        std::uint32_t type = 0;
        std::size_t stored = 0;
        if (key->QueryValue(u"user", type, buffer.data(), buffer.size(), stored))
            Require(stored <= buffer.size(), "a value reported larger than the buffer it was copied to");
    }

    std::u16string user;
    std::u16string password;
    if (!LoadCredentials(store, user, password))
        return 0;
    Require(SaveCredentials(store, kCredentialsKeyPath, user, password), "loaded credentials that cannot be saved");
    std::u16string userAgain;
    std::u16string passwordAgain;
    Require(LoadCredentials(store, userAgain, passwordAgain) && userAgain == user && passwordAgain == password,
            "saved credentials that load back different");
    return 0;
}
