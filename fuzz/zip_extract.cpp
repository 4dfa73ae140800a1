// Zip extraction into a folder that already holds links leading out of it:
// whatever the package holds, nothing outside the destination changes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/text.h"
#include "content/zip_extractor.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// site/outside is what must not change; site/dest is where packages go.
fs::path Site() { return ScratchFolder() / "site"; }
fs::path Outside() { return Site() / "outside"; }
fs::path Destination() { return Site() / "dest"; }

// Every entry below site except the destination's own, with its kind, mode
// and content or link target; links are not followed.
std::map<std::string, std::string> SnapshotOutsideDestination()
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(Site()); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == Destination()) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::string state = std::to_string(info.st_mode) + ":";
        if (S_ISLNK(info.st_mode)) {
            state += fs::read_symlink(it->path()).string();
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            state.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries[fs::relative(it->path(), Site()).string()] = state;
    }
    return entries;
}

// A fresh destination whose links lead out: to the outside folder (relative
// and absolute), to a file there, to a file not there yet, and up to site.
void LayOutDestination()
{
    fs::remove_all(Destination());
    fs::create_directories(Destination() / "real");
    fs::create_directory_symlink("../outside", Destination() / "out");
    fs::create_directory_symlink(Outside(), Destination() / "abs");
    fs::create_directory_symlink("..", Destination() / "up");
    fs::create_directory_symlink("../../outside", Destination() / "real" / "back");
    fs::create_symlink("../outside/victim.txt", Destination() / "victim.txt");
    fs::create_symlink("../outside/new.txt", Destination() / "new.txt");
}

const std::map<std::string, std::string>& Untouched()
{
    static const std::map<std::string, std::string> snapshot = [] {
        fs::create_directories(Outside() / "sub");
        std::ofstream(Outside() / "victim.txt") << "must stay as it is\n";
        LayOutDestination();
        return SnapshotOutsideDestination();
    }();
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& untouched = Untouched();
    LayOutDestination();
    const std::u16string package = WriteScratchFile("package.zip", data, size);
    const std::u16string destination = FromUtf8(Destination().string());

    CZipExtractor extractor;
    if (!extractor.Open(package))
        return 0;
    for (const bool overwrite : {false, true}) {
        extractor.ExtractAll(destination, overwrite);
        Require(SnapshotOutsideDestination() == untouched, "an extraction changed something outside the destination");
    }
    extractor.Close();
    return 0;
}
