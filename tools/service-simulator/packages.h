#pragma once
// The content the simulator hands out: dashboard packages (zip) and hotspot
// lists, each in an older and a newer version.
#include <string>

// A zip of every file below `sourceDir` (none when it is empty or missing)
// plus "package.txt" naming the operator and version; the newer version also
// holds "html/whatsnew.htm". Written through a file in `workDir`. Empty on
// failure.
std::string MakeDashboardPackage(const std::string& sourceDir, const std::string& workDir,
                                 const std::string& operatorId, bool newer);

// The hotspot list: the given file's bytes (or a small built-in list), and
// for the newer version one more hotspot row.
std::string MakeHotspotList(const std::string& sourceFile, bool newer);
