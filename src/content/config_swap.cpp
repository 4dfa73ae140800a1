#include "content/config_swap.h"

#include <filesystem>

#include "base/paths.h"
#include "base/text.h"
#include "config/client_config.h"
#include "content/digest_checks.h"
#include "platform/whole_file.h"

namespace {

struct ConfigPair {
    std::u16string config;
    std::u16string digest;
};

ConfigPair SavedPair()
{
    const std::u16string folder = GetExeFolder();
    return {folder + kSavedConfigFile, folder + kConfigDigestFile};
}

ConfigPair NewPair()
{
    const ConfigPair saved = SavedPair();
    return {saved.config + u".new", saved.digest + u".new"};
}

std::filesystem::path Native(const std::u16string& path)
{
    return ToUtf8(path);
}

bool Exists(const std::u16string& path)
{
    // The link itself is examined, so a dangling link counts as present; a status that cannot be
    // read counts as absent.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(path), error));
}

void Remove(const std::u16string& path)
{
    std::error_code error;
    std::filesystem::remove(Native(path), error);
}

// Side files a kill left behind while the new pair was being written.
void RemoveSideFilesOf(const std::u16string& path)
{
    const std::filesystem::path file = Native(path);
    // For "config1.xml.new" the prefix is "config1.xml.new.tmp", which spares both the new file
    // and the saved one.
    const std::string prefix = file.filename().string() + ".tmp";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        if (entry.path().filename().string().starts_with(prefix))
            std::filesystem::remove(entry.path(), error);
    }
}

void DropNewPair()
{
    const ConfigPair fresh = NewPair();
    Remove(fresh.config);
    Remove(fresh.digest);
}

}  // namespace

bool CompleteConfigSwap()
{
    const ConfigPair saved = SavedPair();
    const ConfigPair fresh = NewPair();
    RemoveSideFilesOf(fresh.config);
    RemoveSideFilesOf(fresh.digest);
    // The new digest is written last: without it the save never finished.
    if (!Exists(fresh.digest)) {
        DropNewPair();
        return true;
    }
    if (Exists(fresh.config)) {
        if (!CheckFileDigestOf(fresh.config, fresh.digest)) {
            DropNewPair();
            return true;
        }
        // A kill after this rename leaves the new configuration beside the old digest. The next
        // call then finds no new configuration, sees that the saved one matches the new digest,
        // and has only the digest left to rename.
        if (!RenameDurably(Native(fresh.config), Native(saved.config)))
            return false;
    } else if (!CheckFileDigestOf(saved.config, fresh.digest)) {
        DropNewPair();
        return true;
    }
    return RenameDurably(Native(fresh.digest), Native(saved.digest));
}

bool SaveConfigPair(const CClientConfig& config)
{
    const ConfigPair fresh = NewPair();
    if (!config.Save(fresh.config) || !SaveFileDigestOf(fresh.config, fresh.digest)) {
        DropNewPair();
        return false;
    }
    return CompleteConfigSwap();
}
