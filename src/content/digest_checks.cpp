#include "content/digest_checks.h"

#include "app/paths.h"
#include "content/digest_file.h"
#include "content/file_digest.h"

namespace {

std::u16string BesideExe(std::u16string_view relative)
{
    return GetExeFolder() + std::u16string(relative);
}

// Runs one fresh digest over what add feeds it; the value is filled only
// when every part was added.
template <typename Add>
bool ComputeDigest(DigestValue& value, Add add)
{
    CFileDigest digest;
    const bool added = digest.Init(kDigestAlgorithm) && add(digest);
    digest.Finish(added ? &value : nullptr);
    return added;
}

bool ComputeFolderDigest(const std::u16string& folder, DigestValue& value)
{
    return ComputeDigest(value, [&](CFileDigest& digest) { return digest.AddFolder(folder); });
}

bool MatchesDigestFile(const DigestValue& computed, const std::u16string& digestFile)
{
    DigestValue stored;
    return ReadDigestFile(digestFile, stored) && stored == computed;
}

}  // namespace

std::vector<std::u16string> InstallDigestFiles(const std::u16string& folder, const std::u16string& programFile)
{
    return {folder + u"/data/config.xml", folder + u"/data/hotspots.csv", folder + u"/data/dashboard.zip",
            programFile};
}

bool ComputeInstallDigest(const std::u16string& folder, const std::u16string& programFile, DigestValue& value)
{
    return ComputeDigest(value, [&](CFileDigest& digest) {
        for (const auto& file : InstallDigestFiles(folder, programFile))
            if (!digest.AddFile(file))
                return false;
        return true;
    });
}

bool WriteInstallDigest(const std::u16string& folder)
{
    DigestValue value;
    return ComputeInstallDigest(folder, folder + u"/" + kProgramFileName, value) &&
           WriteDigestFile(folder + u"/default.dat", value);
}

bool CheckInstallDigest()
{
    const std::u16string folder = GetExeFolder();
    DigestValue value;
    return ComputeInstallDigest(folder, GetExePath(), value) && MatchesDigestFile(value, folder + u"/default.dat");
}

bool ComputeConfigDigest(DigestValue& value)
{
    return ComputeDigest(value,
                         [](CFileDigest& digest) { return digest.AddFile(BesideExe(u"/data/config1.xml")); });
}

bool SaveConfigDigest()
{
    DigestValue value;
    return ComputeConfigDigest(value) && WriteDigestFile(BesideExe(u"/data.dat"), value);
}

bool CheckConfigDigest()
{
    DigestValue value;
    return ComputeConfigDigest(value) && MatchesDigestFile(value, BesideExe(u"/data.dat"));
}

bool SaveDashboardDigest()
{
    DigestValue value;
    return ComputeFolderDigest(BesideExe(u"/dashboard"), value) && WriteDigestFile(BesideExe(u"/db.dat"), value);
}

bool CheckDashboardDigest()
{
    DigestValue value;
    return ComputeFolderDigest(BesideExe(u"/dashboard"), value) && MatchesDigestFile(value, BesideExe(u"/db.dat"));
}
