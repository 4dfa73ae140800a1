/*
 * Checks HasInstallationRights against real folder trees, each with an installation folder and a
 * machine store path. The table test builds a layout, hands it to an unprivileged user, takes
 * write permission from chosen folders and compares the answer. When the tests run as root, the
 * question is put in a forked child that has given up root, and the answer returns as its exit
 * status. The last test asks as root itself and is skipped for other users.
 */
#include "app/installation_rights.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The rights are judged as an ordinary user: run as root, the test asks in a
// child process that has become "nobody" and owns the layout, since root may
// write any folder.
constexpr uid_t kNobody = 65534;

bool RightsOfAnOrdinaryUser(const fs::path& folder, const fs::path& machineStore)
{
    if (::geteuid() != 0)
        return HasInstallationRights(folder, machineStore);
    const pid_t child = ::fork();
    // The child leaves through _exit, so no destructor or exit handler inherited from the test
    // runs twice and the temporary folder stays for the parent.
    if (child == 0) {
        // The order matters: once setuid has given up root, changing the groups or the group id
        // would be refused.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(!dropped ? 2 : HasInstallationRights(folder, machineStore) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    // Status 2 keeps a failed change of user apart from 1, the plain answer "no rights"; otherwise
    // the cases expecting false would pass without having been tested.
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void HandToTheOrdinaryUser(const fs::path& root)
{
    if (::geteuid() != 0)
        return;
    // The iterator below does not yield the root itself, which therefore keeps its owner; read and
    // search permission for others let the ordinary user through it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
}

}  // namespace

TEST(InstallationRights, FoldersTheProgramChangesMustBeWritable)
{
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> readOnly;
        std::string machineStore;
        bool expected;
    };
    // A store that does not exist is judged by its nearest existing parent: for "lib/sub/store"
    // with only "lib" made, "lib" decides.
    const Case cases[] = {
        {"every folder writable", {"opt/nvx/data", "lib/store"}, {}, "lib/store", true},
        {"store not made yet, made in a writable folder", {"opt/nvx/data", "lib"}, {}, "lib/store", true},
        {"store two levels below the nearest folder", {"opt/nvx/data", "lib"}, {}, "lib/sub/store", true},
        {"store written with a trailing separator", {"opt/nvx/data", "lib/store"}, {}, "lib/store/", true},
        {"no data folder: judged by the installation folder", {"opt/nvx", "lib/store"}, {}, "lib/store", true},
        {"installation folder read-only", {"opt/nvx/data", "lib/store"}, {"opt/nvx"}, "lib/store", false},
        {"data folder read-only", {"opt/nvx/data", "lib/store"}, {"opt/nvx/data"}, "lib/store", false},
        {"no data folder, installation folder read-only", {"opt/nvx", "lib/store"}, {"opt/nvx"}, "lib/store",
         false},
        {"store read-only", {"opt/nvx/data", "lib/store"}, {"lib/store"}, "lib/store", false},
        {"store not made yet below a read-only folder", {"opt/nvx/data", "lib"}, {"lib"}, "lib/store", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        for (const auto& folder : c.folders)
            fs::create_directories(root.Path() / folder);
        HandToTheOrdinaryUser(root.Path());
        // Read and search permission remain, so only writing is denied.
        for (const auto& folder : c.readOnly)
            fs::permissions(root.Path() / folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(RightsOfAnOrdinaryUser(root.Path() / "opt/nvx", root.Path() / c.machineStore), c.expected);
        // Write permission is needed again to delete what lies inside these folders.
        for (const auto& folder : c.readOnly)
            fs::permissions(root.Path() / folder, fs::perms::owner_all);
    }
}

TEST(InstallationRights, StorePathNamingAFileIsNoStore)
{
    TempFolder root;
    fs::create_directories(root.Path() / "opt/nvx/data");
    root.Write("lib/store", "not a folder");
    HandToTheOrdinaryUser(root.Path());
    EXPECT_FALSE(RightsOfAnOrdinaryUser(root.Path() / "opt/nvx", root.Path() / "lib/store"));
}

TEST(InstallationRights, AdministratorMayChangeEveryFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root";
    TempFolder root;
    fs::create_directories(root.Path() / "opt/nvx/data");
    fs::create_directories(root.Path() / "lib/store");
    fs::permissions(root.Path() / "lib/store", fs::perms::owner_all);
    // The data folder is read-only even for its owner, yet the answer must be true because root is
    // not held to these bits.
    fs::permissions(root.Path() / "opt/nvx/data", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(HasInstallationRights(root.Path() / "opt/nvx", root.Path() / "lib/store"));
}
