/*
 * Makes a uniquely named folder, gives access to files below it and removes the whole tree with
 * the object. The two free functions at the end do the actual reading and writing, and work on
 * paths outside the folder too.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/text.h"

TempFolder::TempFolder()
{
    // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "nvx-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Removal needs the owner's rights on the folder, which a test may have taken away. The error
    // codes keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::u16string TempFolder::Wide() const
{
    return FromUtf8(path_.string());
}

std::filesystem::path TempFolder::Write(std::string_view relative, std::string_view content) const
{
    // An absolute path would replace the folder here instead of being joined to it.
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    WriteWholeFile(target, content);
    return target;
}

std::string TempFolder::Read(std::string_view relative) const
{
    return ReadWholeFile(path_ / relative);
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}
