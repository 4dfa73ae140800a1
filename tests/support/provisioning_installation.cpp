/*
 * Builds an installation from the test configuration with one more provider spliced in, plus
 * copies of the shipped settings, secret settings and profile template. The configuration is
 * written and sealed first, and the content manager loads it last, when the other files are in
 * place. Two steps of the constructor are checked with gtest expectations, so a failure there
 * marks the running test as failed but still leaves an object.
 */
#include "support/provisioning_installation.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/text.h"
#include "credentials/credential_store.h"
#include "wlan/profile_template.h"
#include "wlan/wlan_api.h"

namespace fs = std::filesystem;

namespace {

const fs::path kShippedInstallation = fs::path(NVX_SOURCE_DIR) / "resources/install";

// The id goes into the XML unescaped, so it must hold no markup characters.
std::string OakcellProvider(const std::string& id)
{
    return "<service-provider id=\"" + id +
           "\"><display-name>Oakcell</display-name><logo>oakcell.png</logo>"
           "<domains><domain><name>Oakcell</name><value>OakCell.Example</value></domain></domains>"
           "<dashboard><local-store stamp=\"0\" sync-stamp=\"0\"><url>http://127.0.0.1:9/oakcell</url>"
           "<update-interval>86400</update-interval></local-store></dashboard></service-provider>";
}

}  // namespace

std::string ShippedProfileTemplate()
{
    return ReadWholeFile(kShippedInstallation / "profile.xml");
}

// Line ends are dropped, not replaced by spaces: "a\r\nb" becomes "ab".
std::string JoinedLines(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

ProvisioningInstallation::ProvisioningInstallation(const std::string& oakcellId, const std::string& extraSettings)
{
    std::string config = MakeTestConfigXml();
    // Without the closing tag, find gives npos and insert throws std::out_of_range.
    config.insert(config.find("</service-providers>"), OakcellProvider(oakcellId));
    installation.Write("data/config.xml", config);
    installation.Seal();
    const fs::path store = installation.Path() / "machine-store";
    fs::create_directory(store);
    // Replacing the permissions removes whatever the umask left to group and others.
    fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
    std::string settings = ReadWholeFile(kShippedInstallation / "settings.ini");
    ReplaceAll(settings, "machineStore=/var/lib/nuvella-connect", "machineStore=" + store.string());
    // Fails the test when the shipped line no longer matches the text replaced above, as the
    // settings would then not name the folder made here.
    EXPECT_NE(settings.find(store.string()), std::string::npos);
    installation.Write("settings.ini", settings + extraSettings);
    installation.Write(kSecretSettingsFile, ReadWholeFile(kShippedInstallation / kSecretSettingsFile));
    installation.Write(ToUtf8(kProfileTemplateFile), ShippedProfileTemplate());
    EXPECT_TRUE(content.LoadConfig());
}

fs::path ProvisioningInstallation::Template() const
{
    return installation.Path() / kProfileTemplateFile;
}

std::vector<InterfaceGuid> ProvisioningInstallation::Guids() const
{
    const CWlanApi api;
    std::vector<WlanInterfaceRecord> records;
    api.EnumerateInterfaces(records);
    std::vector<InterfaceGuid> guids;
    for (const auto& record : records)
        guids.push_back(record.guid);
    return guids;
}

std::optional<StoredCredentials> SavedCredentials()
{
    StoredCredentials saved;
    if (!LoadCredentials(saved.first, saved.second))
        return std::nullopt;
    return saved;
}
