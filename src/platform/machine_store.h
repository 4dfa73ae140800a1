#pragma once
// The local-machine part of the registry: a folder (mode 0700) holding one
// file per key (mode 0600) with typed values. A key file is always replaced
// as a whole (written beside it, flushed, renamed over it), so a crash leaves
// the old or the new file, never a half-written one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Registry value types.
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;

struct MachineValue {
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

// An open key. Values set on it are written to its file by Flush, all at once.
class MachineKey {
public:
    MachineKey(MachineKey&&) noexcept = default;
    MachineKey& operator=(MachineKey&&) noexcept = default;
    ~MachineKey();

    // Adds the value or replaces the one of the same name (names compare
    // with A-Z folded). False for a value too large to store.
    bool SetValue(std::u16string_view name, std::uint32_t type, const std::uint8_t* data, std::size_t size);
    // Writes the key's file when values were set; true when nothing is pending.
    bool Flush();
    // Reports the stored type and byte count of an existing value, and copies
    // its bytes when they fit. False when the value is absent or larger than
    // the buffer.
    bool QueryValue(std::u16string_view name, std::uint32_t& type, std::uint8_t* buffer, std::size_t capacity,
                    std::size_t& size) const;

private:
    friend class MachineStore;
    MachineKey(std::filesystem::path file, std::vector<MachineValue> values);

    std::filesystem::path file_;
    std::vector<MachineValue> values_;
    bool pending_ = false;
};

class MachineStore {
public:
    explicit MachineStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }

    // Opens the key, creating the folder and an empty key when missing. A key
    // file that cannot be read is started afresh.
    std::optional<MachineKey> CreateKey(std::u16string_view path) const;
    // Opens an existing key; creates nothing.
    std::optional<MachineKey> OpenKey(std::u16string_view path) const;
    bool DeleteKey(std::u16string_view path) const;
    // True only when no file of the key exists: one that cannot be read or
    // removed is still there.
    bool KeyIsGone(std::u16string_view path) const;

    // The file of a key path ("Software\Orvanis\NVxConnect"): separators at
    // "\", A-Z folded, every character outside a-z, 0-9, "_" and "-" written
    // as "%" and four hex digits; empty when the path names no key.
    std::filesystem::path KeyFile(std::u16string_view path) const;

private:
    std::filesystem::path folder_;
};

// Files of the store, shared with the data-protection layer.
// Creates the folder (and its parents) and sets its mode to 0700.
bool MakePrivateFolder(const std::filesystem::path& folder);
// Writes a 0600 file beside the target, flushes it and renames it over the
// target (or, with replace false, links it in only when the target is absent).
bool WritePrivateFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, bool replace);
// Reads a regular file of at most limit bytes; links are not followed.
bool ReadPrivateFile(const std::filesystem::path& file, std::size_t limit, std::vector<std::uint8_t>& bytes);
