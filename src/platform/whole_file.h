#pragma once
// Files written whole: a side file beside the target, created exclusively
// (so a link is never written through), written, flushed, then renamed over
// the target (a link there is replaced, not followed), then the folder
// flushed. A kill or a full disk at any moment leaves the old file or the
// new one, never a part.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

enum class WholeFileWrite {
    kReplace,     // over whatever stands at the path
    kCreateOnly,  // only where nothing stands yet
};

bool WriteFileWhole(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                    WholeFileWrite how = WholeFileWrite::kReplace);

// Renames within one folder, then flushes the folder so the rename lasts.
bool RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

void SyncFolder(const std::filesystem::path& folder);
