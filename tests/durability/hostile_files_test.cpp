// Links and named pipes placed where the program reads or writes in its
// folder: nothing outside the folder changes, and nothing hangs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/settings.h"
#include "content/content_manager.h"
#include "finder/hotspot_list.h"
#include "support/installation.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

enum class Hostile { kLinkToFile, kLinkToFolder, kPipe };

constexpr char kOutsideText[] = "outside the program folder\n";

CLocalStore& Store(CContentManager& manager)
{
    return manager.FindProvider(u"nuvella")->dashboard.store;
}

// Everything the program does with its folder at start, while running and
// at exit, short of the network.
void RunThroughTheFolder()
{
    // The returned value is not checked: the call is here so that settings.ini gets read while it
    // is a pipe.
    ReadSetting("machineStore");
    CContentManager manager;
    ASSERT_TRUE(manager.LoadConfig());
    manager.InstallDashboard();
    // 42 is a marker: it reaches the second manager below only if SaveConfig wrote it and
    // LoadConfig read it back.
    Store(manager).syncStamp = 42;
    EXPECT_TRUE(manager.SaveConfig());
    CHotspotList list;
    list.Load();

    // A second manager holds nothing of the first in memory, so this load shows what really lies
    // in the folder after the save, even where a link or pipe stood at the start. A failed ASSERT
    // leaves just this helper; the caller's checks of the outside folder still run.
    CContentManager next;
    ASSERT_TRUE(next.LoadConfig());
    EXPECT_EQ(Store(next).syncStamp, 42);
}

}  // namespace

TEST(HostileFiles, NothingOutsideChangesAndNothingHangs)
{
    struct Case {
        const char* path;
        Hostile hostile;
    };
    const Case cases[] = {
        {"data/config1.xml", Hostile::kLinkToFile},
        {"data/config1.xml", Hostile::kPipe},
        {"data.dat", Hostile::kLinkToFile},
        {"data.dat", Hostile::kPipe},
        {"db.dat", Hostile::kLinkToFile},
        {"db.dat", Hostile::kPipe},
        {"data/hotspots1.csv", Hostile::kLinkToFile},
        {"data/hotspots1.csv", Hostile::kPipe},
        {"settings.ini", Hostile::kPipe},
        {"data/config1.xml.new", Hostile::kLinkToFile},
        {"dashboard", Hostile::kLinkToFolder},
        {"dashboard", Hostile::kPipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.hostile == Hostile::kPipe ? " (pipe)" : " (link)"));
        const TempFolder outside;
        const fs::path outsideFile = outside.Write("victim.txt", kOutsideText);
        const TestInstallation installation;
        const fs::path at = installation.Path() / c.path;
        fs::remove_all(at);
        switch (c.hostile) {
        case Hostile::kLinkToFile: fs::create_symlink(outsideFile, at); break;
        case Hostile::kLinkToFolder: fs::create_symlink(outside.Path(), at); break;
        case Hostile::kPipe: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
        }

        RunThroughTheFolder();

        EXPECT_EQ(outside.Read("victim.txt"), kOutsideText);
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outside.Path()))
            ++entries;
        EXPECT_EQ(entries, 1u) << "nothing was written into the outside folder";
    }
}
