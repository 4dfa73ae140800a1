/*
 * Holds a table of named changes, each a function that damages one part of a freshly made
 * installation. A parameterized test builds a TestInstallation, calls apply on it and then expects
 * the check or the load to fail. The changes cover the four shipped files and default.dat, and
 * none of them seals the installation again, since that would make the changed files valid.
 */
#pragma once
// Ways to break a test installation, shared by the tests of the
// installation check and of the configuration loader.
#include <filesystem>
#include <ostream>
#include <string>

#include "support/installation.h"

struct InstallChange {
    const char* name;
    void (*apply)(const TestInstallation&);
};

inline void PrintTo(const InstallChange& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a space, the smallest change, after what is already there.
inline void AppendByte(const TestInstallation& install, const char* relative)
{
    install.Write(relative, install.Read(relative) + " ");
}

// inline gives the test programs one shared table although several source files include this
// header. The names become parts of test names, so they must be unique and use only letters,
// digits and underscores.
inline const InstallChange kInstallChanges[] = {
    {"ConfigChanged", [](const TestInstallation& i) { AppendByte(i, "data/config.xml"); }},
    {"HotspotsChanged", [](const TestInstallation& i) { AppendByte(i, "data/hotspots.csv"); }},
    {"PackageChanged", [](const TestInstallation& i) { AppendByte(i, "data/dashboard.zip"); }},
    {"ProgramChanged", [](const TestInstallation& i) { AppendByte(i, "nuvella-connect"); }},
    {"ConfigMissing", [](const TestInstallation& i) { std::filesystem::remove(i.Path() / "data/config.xml"); }},
    {"HotspotsMissing", [](const TestInstallation& i) { std::filesystem::remove(i.Path() / "data/hotspots.csv"); }},
    {"PackageMissing", [](const TestInstallation& i) { std::filesystem::remove(i.Path() / "data/dashboard.zip"); }},
    {"ProgramMissing", [](const TestInstallation& i) { std::filesystem::remove(i.Path() / "nuvella-connect"); }},
    {"ConfigEmptied", [](const TestInstallation& i) { i.Write("data/config.xml", ""); }},
    {"DigestMissing", [](const TestInstallation& i) { std::filesystem::remove(i.Path() / "default.dat"); }},
    {"DigestTruncated", [](const TestInstallation& i) { i.Write("default.dat", i.Read("default.dat").substr(0, 40)); }},
    {"DigestSeedChanged",
     [](const TestInstallation& i) {
         // The first byte is a seed, so the file keeps its size and still reads, but unscrambles
         // to another digest.
         std::string bytes = i.Read("default.dat");
         bytes[0] = char(bytes[0] + 1);
         i.Write("default.dat", bytes);
     }},
    {"ProgramSwappedWithHotspots",
     [](const TestInstallation& i) {
         // The program is read before it is overwritten. The same contents remain, only in each
         // other's place, so a check that ignored the order would miss it.
         const std::string program = i.Read("nuvella-connect");
         i.Write("nuvella-connect", i.Read("data/hotspots.csv"));
         i.Write("data/hotspots.csv", program);
     }},
};
