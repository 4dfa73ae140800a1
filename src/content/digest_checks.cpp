#include "content/digest_checks.h"

#include <filesystem>

#include "base/paths.h"
#include "base/step_log.h"
#include "base/text.h"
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
    // A failed Init skips add. Finish is called on both paths, with null after a failure, so a
    // digest over only some of the parts is not handed out as a value.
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
    // An unreadable digest file counts as no match, so callers cannot tell a missing record from a
    // differing one.
    return ReadDigestFile(digestFile, stored) && stored == computed;
}

}  // namespace

std::vector<std::u16string> InstallDigestFiles(const std::u16string& folder, const std::u16string& programFile)
{
    return {folder + u"/data/config.xml", folder + u"/data/hotspots.csv", folder + u"/data/dashboard.zip", programFile};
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
    // The program file is named just as in CheckInstallDigest, below the folder, so both digest
    // the same four files.
    DigestValue value;
    return ComputeInstallDigest(folder, folder + u"/" + kProgramFileName, value) &&
           WriteDigestFile(folder + u"/default.dat", value);
}

bool CheckInstallDigest()
{
    const std::u16string folder = GetExeFolder();
    // The window program's file, also when the helper beside it checks.
    const std::u16string programFile = folder + u"/" + kProgramFileName;
    DigestValue value;
    if (!ComputeInstallDigest(folder, programFile, value)) {
        // The combined computation does not say which file failed, so each is digested alone until
        // one fails, and that one is logged. The value serves only as scratch space here.
        for (const auto& file : InstallDigestFiles(folder, programFile)) {
            if (!ComputeFileDigestOf(file, value)) {
                LogStep(LogLevel::Error, "start-up", "installation check failed: " + ToUtf8(file) + " cannot be read",
                        {{"NVX_FILE", ToUtf8(file)}, {"NVX_RESULT", "missing"}});
                break;
            }
        }
        return false;
    }
    DigestValue stored;
    if (!ReadDigestFile(folder + u"/default.dat", stored)) {
        LogStep(LogLevel::Error, "start-up", "installation check failed: default.dat is missing or unreadable",
                {{"NVX_FILE", ToUtf8(folder + u"/default.dat")}, {"NVX_RESULT", "missing"}});
        return false;
    }
    if (!(stored == value)) {
        // One digest covers them all: which of them changed cannot be told.
        LogStep(LogLevel::Error, "start-up",
                "installation check failed: data/config.xml, data/hotspots.csv, data/dashboard.zip or the program "
                "differ from default.dat",
                {{"NVX_FILE", ToUtf8(folder + u"/default.dat")}, {"NVX_RESULT", "digest-differs"}});
        return false;
    }
    return true;
}

bool ComputeConfigDigest(DigestValue& value)
{
    return ComputeFileDigestOf(BesideExe(kSavedConfigFile), value);
}

bool ComputeFileDigestOf(const std::u16string& file, DigestValue& value)
{
    return ComputeDigest(value, [&](CFileDigest& digest) { return digest.AddFile(file); });
}

bool SaveConfigDigest()
{
    return SaveFileDigestOf(BesideExe(kSavedConfigFile), BesideExe(kConfigDigestFile));
}

bool SaveFileDigestOf(const std::u16string& file, const std::u16string& digestFile)
{
    DigestValue value;
    // The digest file is written only after the file was digested in full; when the file cannot be
    // read, an earlier digest file stays as it was.
    return ComputeFileDigestOf(file, value) && WriteDigestFile(digestFile, value);
}

bool CheckConfigDigest()
{
    return CheckFileDigestOf(BesideExe(kSavedConfigFile), BesideExe(kConfigDigestFile));
}

// The two paths need not belong to the same pair: CompleteConfigSwap checks the saved
// configuration against the new digest to recognise a swap that is half done.
bool CheckFileDigestOf(const std::u16string& file, const std::u16string& digestFile)
{
    DigestValue value;
    return ComputeFileDigestOf(file, value) && MatchesDigestFile(value, digestFile);
}

bool SaveDashboardDigest()
{
    DigestValue value;
    // The digest file lies beside the dashboard folder, not in it, so writing it does not alter
    // the tree it describes.
    return ComputeFolderDigest(BesideExe(u"/dashboard"), value) && WriteDigestFile(BesideExe(u"/db.dat"), value);
}

bool CheckDashboardDigest()
{
    // A link in the dashboard's place is no installed dashboard.
    std::error_code error;
    // A path that is missing or cannot be examined gives false here, which leaves the decision to
    // the folder digest below.
    if (std::filesystem::is_symlink(ToUtf8(BesideExe(u"/dashboard")), error))
        return false;
    DigestValue value;
    return ComputeFolderDigest(BesideExe(u"/dashboard"), value) && MatchesDigestFile(value, BesideExe(u"/db.dat"));
}
