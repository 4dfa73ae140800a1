#pragma once
// A small tmpfs of the test's own, mounted in a temporary folder and
// unmounted with the object, on which a test can play a full disk. Test
// installations made while it lives lie on it.
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when it is mounted; else why it could not be.
    const std::string& Unavailable() const { return unavailable_; }
    // Takes up the free space but the given bytes; Release gives it back.
    void Fill(std::size_t leave);
    void Release();

private:
    TempFolder mountPoint_;
    std::string unavailable_;
    std::string previousTmpdir_;
    bool hadTmpdir_ = false;
};
