#pragma once
// Files of one request or one download, in "data" beside the program:
// "data/<kind>-XXXXXX.tmp", made exclusively and readable by their owner
// alone, so that no two requests share one and no other user reads them.
#include <sys/types.h>

#include <string>
#include <string_view>

// The new, empty file's path; empty when none can be made.
std::u16string CreatePrivateDataFile(std::u16string_view kind);
// Removes the files of the kind that a stopped process left.
void SweepPrivateDataFiles(std::u16string_view kind);

// A download's own file, removed with the object unless it was installed.
class CPrivateDownload {
public:
    explicit CPrivateDownload(std::u16string_view kind) : path_(CreatePrivateDataFile(kind)) {}
    ~CPrivateDownload();
    CPrivateDownload(const CPrivateDownload&) = delete;
    CPrivateDownload& operator=(const CPrivateDownload&) = delete;

    // Empty when the file could not be made.
    const std::u16string& Path() const { return path_; }
    // Gives the file its mode, flushes it and renames it over the target
    // (in the same folder) so that the rename lasts. The object owns no
    // file afterwards, whether it worked or not.
    bool InstallAs(const std::u16string& target, mode_t mode);

private:
    std::u16string path_;
};
