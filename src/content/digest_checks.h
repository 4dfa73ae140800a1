#pragma once
// The three integrity digests of the program folder:
//   default.dat  the installation as shipped and the program file
//   data.dat     the configuration the program saved, data/config1.xml
//   db.dat       the installed dashboard tree
// Each check computes a fresh digest; true only when it equals the stored one.
#include <string>
#include <vector>

#include "content/digest_value.h"

// The name of the program file inside an installation folder.
inline constexpr char16_t kProgramFileName[] = u"nuvella-connect";
inline constexpr char kDigestAlgorithm[] = "SHA512";

// The files of the installation digest, in their order: data/config.xml,
// data/hotspots.csv, data/dashboard.zip below the folder, then the program
// file.
std::vector<std::u16string> InstallDigestFiles(const std::u16string& folder, const std::u16string& programFile);
bool ComputeInstallDigest(const std::u16string& folder, const std::u16string& programFile, DigestValue& value);
// Writes default.dat for the installation laid out in the folder, whose
// program file is folder + "/nuvella-connect". Used by the installation
// builder only; the program never writes default.dat.
bool WriteInstallDigest(const std::u16string& folder);

bool CheckInstallDigest();

// The saved configuration and its digest file, below the program folder.
inline constexpr char16_t kSavedConfigFile[] = u"/data/config1.xml";
inline constexpr char16_t kConfigDigestFile[] = u"/data.dat";
bool ComputeConfigDigest(DigestValue& value);
bool SaveConfigDigest();
bool CheckConfigDigest();
// The operator's dashboard package last applied, kept as downloaded, and
// the record of its digest, written once it has been applied whole.
inline constexpr char16_t kDownloadedPackage[] = u"/data/dblocal.zip";
inline constexpr char16_t kAppliedPackageRecord[] = u"/data/dblocal.dat";

// The digest of one file in a digest file, both named by full path: the
// saved configuration's pair, the applied dashboard package's record.
bool ComputeFileDigestOf(const std::u16string& file, DigestValue& value);
bool SaveFileDigestOf(const std::u16string& file, const std::u16string& digestFile);
bool CheckFileDigestOf(const std::u16string& file, const std::u16string& digestFile);
bool SaveDashboardDigest();
bool CheckDashboardDigest();
