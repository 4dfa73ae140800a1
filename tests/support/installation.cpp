/*
 * Builds a small installation on disk and points the program path at it. MakeTestConfigXml
 * composes the configuration by joining strings, with LocalStore supplying the element that the
 * finder and both dashboards share. The constructor writes that document and the other files,
 * seals them and only then sets the path. Sealing has to come after the last write, because
 * default.dat covers the files as they are at that moment.
 */
#include "support/installation.h"

#include <stdexcept>

#include "base/paths.h"
#include "base/text.h"
#include "content/digest_checks.h"
#include "support/zip_writer.h"

namespace {

// Only the url is escaped, as the other values are integers and cannot contain markup.
std::string LocalStore(long long stamp, long long syncStamp, std::string_view url, long long interval)
{
    return "<local-store stamp=\"" + std::to_string(stamp) + "\" sync-stamp=\"" + std::to_string(syncStamp) +
           "\"><url>" + EscapeMarkup(url) + "</url><update-interval>" + std::to_string(interval) +
           "</update-interval></local-store>";
}

}  // namespace

std::string MakeTestConfigXml(const TestConfigOptions& options)
{
    // Left empty when no url is given, so the whole sign-on element is absent instead of present
    // with an empty url.
    std::string sso;
    if (!options.ssoUrl.empty())
        sso = "<single-sign-on><url>" + EscapeMarkup(options.ssoUrl) + "</url></single-sign-on>";
    // Adjacent literals merge before + applies; a + placed between two bare literals would not
    // compile. Only the first provider's store follows the options, while the partner's is fixed.
    return "<eqa-config><client-config>"
           "<operator>" +
           EscapeMarkup(options.operatorId) +
           "</operator>"
           "<wifi-finder>" +
           LocalStore(options.finderStamp, 0, options.finderUrl, 0) +
           "</wifi-finder>"
           "<test-servers><server><url>" +
           EscapeMarkup(options.testServerUrl) +
           "</url></server></test-servers>"
           "<service-providers>"
           "<service-provider id=\"nuvella\"><display-name>Nuvella</display-name><logo>nuvella.png</logo>"
           "<domains>"
           "<domain><name>Nuvella</name><value>nuvella.net</value></domain>"
           "<domain><name>Nuvella Business</name><value>nuvella.com</value></domain>"
           "</domains>"
           "<dashboard>" +
           sso +
           LocalStore(options.dashboardStamp, options.dashboardSyncStamp, options.dashboardUrl,
                      options.dashboardUpdateInterval) +
           "</dashboard></service-provider>"
           "<service-provider id=\"partner\"><display-name>Partner</display-name><logo>partner.png</logo>"
           "<domains><domain><name>Partner</name><value>partner.org</value></domain></domains>"
           "<dashboard>" +
           LocalStore(0, 0, "http://127.0.0.1:9/partner", 86400) +
           "</dashboard></service-provider>"
           "</service-providers>"
           "</client-config></eqa-config>";
}

TestInstallation::TestInstallation(const TestConfigOptions& options)
{
    const auto program = folder_.Write("nuvella-connect", "fake nuvella-connect program file\n");
    // The add option keeps the permission bits the file already has and adds read, write and
    // execute for the owner.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    folder_.Write("data/config.xml", MakeTestConfigXml(options));
    folder_.Write("data/hotspots.csv", kTestHotspotsCsv);
    std::vector<ZipEntry> pages = {ZipEntry::Folder("html/"), ZipEntry::File("html/offline.htm", kTestOfflinePage),
                                   ZipEntry::File("html/online.htm", kTestOnlinePage),
                                   ZipEntry::File("template/info.htm", kTestInfoTemplate)};
    // Appended, not merged: a name already in the list, such as html/online.htm, reaches WriteZip
    // as a second entry.
    for (const auto& [name, content] : options.morePages)
        pages.push_back(ZipEntry::File(name, content));
    WriteZip(folder_.Path() / "data/dashboard.zip", pages);
    Seal();
    // Comes last because the destructor does not run when a constructor throws: if Seal fails, the
    // path has not yet been pointed at a folder that is about to go.
    SetExePathForTesting(FromUtf8(program.string()));
}

TestInstallation::~TestInstallation()
{
    // Runs before the members are destroyed, so the path is reset while folder_ still exists.
    SetExePathForTesting({});
}

void TestInstallation::Seal() const
{
    // A failure becomes an exception, so a test stops here instead of going on with a digest that
    // does not match its files.
    if (!WriteInstallDigest(folder_.Wide()))
        throw std::runtime_error("cannot write default.dat in " + folder_.Path().string());
}
