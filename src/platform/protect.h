#pragma once
// Data protection in machine scope: AES-256-GCM under a 32-byte machine key
// kept in the machine store's folder ("machine.key", mode 0600, made from the
// system's random source on the first protection). The optional entropy is
// bound as additional authenticated data, so a wrong entropy, a changed byte
// or a blob of another machine (another key) does not unprotect.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/protect_memory.h"

class MachineProtection {
public:
    explicit MachineProtection(std::filesystem::path folder);

    // The description is kept, authenticated but readable, in the blob.
    bool Protect(std::span<const std::uint8_t> data, std::u16string_view description,
                 std::span<const std::uint8_t> entropy, std::vector<std::uint8_t>& blob) const;
    // Never makes a machine key: without one nothing unprotects.
    bool Unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy, SecretBytes& data) const;

    std::filesystem::path KeyFile() const { return folder_ / "machine.key"; }

private:
    std::filesystem::path folder_;
};

// Bytes from the system's random source; false when it cannot give them.
bool SystemRandomBytes(std::span<std::uint8_t> out);
