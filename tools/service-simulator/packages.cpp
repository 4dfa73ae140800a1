/*
 * Builds the simulator's two downloads, a dashboard zip and a hotspot CSV list, each in an older
 * and a newer variant that differ in content. Both builders return the bytes as a string. The zip
 * is first written to a scratch file in the work folder, then read back and deleted, and a zip
 * that cannot be built comes back as an empty string.
 */
#include "packages.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Once opened, the entry is closed even if writing failed, so the write result is kept aside until
// then.
bool AddEntry(zipFile zip, const std::string& name, const std::string& data)
{
    zip_fileinfo info{};
    // A fixed time keeps the bytes independent of when the package is built. Months count from 0,
    // so this is noon on the first of January.
    info.tmz_date = {0, 0, 12, 1, 0, 2024};
    if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return false;
    const bool written = data.empty() || zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK;
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// The quotes in row 2 keep "Davidudi,Nuvella Free" a single SSID field among the 15 columns.
const char kBuiltInHotspots[] =
    "Id,Location Type,Location Name,Street Address,Address Line 2,Description,Last Updated,Address Line 3,"
    "Spare,SSID,EQA,Column 11,Operator,Region,Column 14\r\n"
    "1,Cafe,Harbour Cafe,1 Quay Street,,Seats by the window,2024-01-01,,,Davidudi,TRUE,,Nuvella,Harbour,\r\n"
    "2,Library,City Library,20 Main Road,Floor 2,Reading room,2024-01-01,,,\"Davidudi,Nuvella Free\",FALSE,,"
    "Nuvella,Centre,\r\n"
    "3,Station,Central Station,Station Square,,Main hall,2024-01-01,,,Davidudi,TRUE,,Oakcell,Centre,\r\n";

const char kNewerHotspotRow[] =
    "4,Park,Riverside Park,River Walk,,Kiosk area,2024-06-01,,,Davidudi,TRUE,,Nuvella,Riverside,\r\n";

}  // namespace

std::string MakeDashboardPackage(const std::string& sourceDir, const std::string& workDir,
                                 const std::string& operatorId, bool newer)
{
    // The variants use different names, so building one does not overwrite the other's scratch
    // file.
    const fs::path zipPath = fs::path(workDir) / ("dashboard-" + std::string(newer ? "new" : "old") + ".zip");
    zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    bool ok = true;
    std::error_code error;
    if (!sourceDir.empty() && fs::is_directory(sourceDir, error)) {
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(sourceDir, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (it->is_regular_file(error))
                files.push_back(it->path());
        }
        // Directory order is unspecified; sorting gives the same entry order every time.
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            ok = ok && AddEntry(zip, fs::relative(file, sourceDir).generic_string(), ReadAll(file));
    }
    const std::string version = newer ? "2" : "1";
    ok = ok && AddEntry(zip, "package.txt",
                        "Dashboard package for operator " + operatorId + ", version " + version + "\r\n");
    if (newer)
        ok = ok && AddEntry(zip, "html/whatsnew.htm",
                            "<html><head><title>What's new</title></head><body><p>This dashboard was updated "
                            "from the service.</p></body></html>\r\n");
    // zipClose stands first so that it runs even when an entry failed.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::string bytes = ok ? ReadAll(zipPath) : std::string();
    fs::remove(zipPath, error);
    return bytes;
}

std::string MakeHotspotList(const std::string& sourceFile, bool newer)
{
    std::string list = sourceFile.empty() ? std::string(kBuiltInHotspots) : ReadAll(sourceFile);
    if (newer) {
        // Without this, a list whose last line is unterminated would run into the new row.
        if (!list.empty() && list.back() != '\n')
            list += "\r\n";
        list += kNewerHotspotRow;
    }
    return list;
}
