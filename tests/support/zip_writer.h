#pragma once
// Writes real zip archives for tests (minizip). Names are stored as the
// bytes given, so tests can write hostile names ("../x", "/etc/x", "C:x"),
// Windows-1252 names, folder entries and link entries.
#include <filesystem>
#include <string>
#include <vector>

struct ZipEntry {
    enum class Kind {
        File,    // data as given
        Folder,  // a folder entry; give the name with its trailing "/"
        Link,    // a Unix symbolic link; data is the link's target
    };

    std::string name;
    std::string data;
    Kind kind = Kind::File;

    static ZipEntry File(std::string name, std::string data) { return {std::move(name), std::move(data), Kind::File}; }
    static ZipEntry Folder(std::string name) { return {std::move(name), {}, Kind::Folder}; }
    static ZipEntry Link(std::string name, std::string target)
    {
        return {std::move(name), std::move(target), Kind::Link};
    }
};

// Writes the archive with the entries in order (deflated, made on Unix with
// the file mode in the external attributes). An empty list gives a valid
// archive without entries. Throws std::runtime_error when writing fails.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);
