#pragma once
// Extraction of zip packages (minizip). Entry names are read in the
// Windows-1252 code page. No entry is ever written outside the destination:
// absolute names, drive parts, ".." parts and link entries are skipped, and
// links already inside the destination are never followed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A dashboard package holds a few dozen files of a few MiB in all; a
// package past either limit is refused before anything is written.
inline constexpr uint64_t kMaxZipEntries = 10000;
inline constexpr uint64_t kMaxZipUnpackedBytes = 256 << 20;
// Pages lie a few folders deep under short names. A package with a deeper
// or longer entry name is refused as a broken one, before anything is
// written: a tree too deep to walk would break every later rebuild.
inline constexpr size_t kMaxZipEntryDepth = 32;
inline constexpr size_t kMaxZipEntryNameBytes = 1024;

class CZipExtractor {
public:
    CZipExtractor() = default;
    ~CZipExtractor();
    CZipExtractor(const CZipExtractor&) = delete;
    CZipExtractor& operator=(const CZipExtractor&) = delete;

    bool Open(const std::u16string& path);
    // Extracts every entry into the destination folder (created when
    // missing). With overwrite false an existing file is left alone. False
    // for an archive without entries, an unreadable entry, or data that
    // cannot be read or written completely, or one past the limits above
    // (a package past them writes nothing).
    bool ExtractAll(const std::u16string& destination, bool overwrite);
    // True when nothing was open or the archive closed.
    bool Close();

private:
    void* archive_ = nullptr;
};

// True when an entry name (with "/" or "\" as separators) stays inside the
// destination: not empty, not absolute, no drive part, no ".." part, no NUL.
bool IsSafeEntryName(std::u16string_view name);

// True when an entry name's bytes and its folder depth (its non-empty
// pieces) are within the limits above.
bool IsBoundedEntryName(std::string_view rawName);
