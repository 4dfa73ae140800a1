#pragma once
// A complete small installation in a temporary folder, for tests that need
// the program folder. While the object lives, the program path points at
// its fake program file (SetExePathForTesting), so GetExeFolder() is the
// installation folder. Laid out:
//
//   nuvella-connect      a fake program file (its bytes enter default.dat)
//   data/config.xml      MakeTestConfigXml(options)
//   data/hotspots.csv    kTestHotspotsCsv
//   data/dashboard.zip   html/offline.htm, html/online.htm, template/info.htm
//                        (kTestOfflinePage, kTestOnlinePage, kTestInfoTemplate)
//   default.dat          written with the installation builder's code
//
// Not made: dashboard/, db.dat, data/config1.xml, data.dat. Call
// CContentManager::LoadConfig and InstallDashboard as the program does.
// A test that changes a shipped file on purpose and wants the installation
// to stay valid calls Seal() afterwards.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

inline constexpr char kTestOfflinePage[] = "<html><body>Offline</body></html>";
inline constexpr char kTestOnlinePage[] = "<html><body>Online</body></html>";
inline constexpr char kTestInfoTemplate[] = "<html><body>SSID <%SSID%> IP <%IP%></body></html>";
// A header and two complete hotspots.
inline constexpr char kTestHotspotsCsv[] =
    "Id,Type,Name,Street,Line2,Description,Updated,Line3,X,SSID,EQA,C11,Operator,Region,C14\r\n"
    "1,Cafe,Cafe Central,1 Main Street,,Coffee,2024-01-01,,,Davidudi,TRUE,,Nuvella,North,\r\n"
    "2,Hotel,Grand Hotel,2 Station Road,Floor 1,Lobby,2024-01-02,,,\"Davidudi,Nuvella Free\",FALSE,,Partner,South,\r\n";

// The configuration written as data/config.xml. Two providers: "nuvella"
// (realms nuvella.net, nuvella.com) and "partner" (realm partner.org).
struct TestConfigOptions {
    std::string operatorId = "nuvella";
    std::string testServerUrl = "http://127.0.0.1:9/test";
    // Store url of the "nuvella" dashboard package; its stamps and interval.
    std::string dashboardUrl = "https://127.0.0.1:9/dashboard";
    long long dashboardStamp = 0;
    long long dashboardSyncStamp = 0;
    long long dashboardUpdateInterval = 86400;
    // Single sign-on template of "nuvella" (url|body); empty: none.
    std::string ssoUrl;
    std::string finderUrl = "https://127.0.0.1:9/hotspots.csv";
    long long finderStamp = 0;
    // More pages of data/dashboard.zip: entry name and content.
    std::vector<std::pair<std::string, std::string>> morePages;
};

// The configuration document; texts are escaped for XML.
std::string MakeTestConfigXml(const TestConfigOptions& options = {});

class TestInstallation {
public:
    explicit TestInstallation(const TestConfigOptions& options = {});
    ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::u16string Wide() const { return folder_.Wide(); }
    const TempFolder& Folder() const { return folder_; }
    // Files relative to the installation folder ("data/config.xml").
    std::filesystem::path Write(std::string_view relative, std::string_view content) const
    {
        return folder_.Write(relative, content);
    }
    std::string Read(std::string_view relative) const { return folder_.Read(relative); }

    // Rewrites default.dat over the shipped files and the program file as
    // they are now.
    void Seal() const;

private:
    TempFolder folder_;
};
