/*
 * Lays out an installation around a running service simulator. The simulator has to start first,
 * because its ports go into the configuration, the link page and the settings; the simulated
 * adapter and the stored credentials follow. SetNetwork and ConfigureOverPlainHttp later rewrite
 * single files of that installation and dereference its pointer, so they need a Build before them
 * and no Clear in between.
 */
#include "support/session_installation.h"

#include <filesystem>

#include "base/text.h"
#include "credentials/credential_store.h"
#include "support/simulated_wlan.h"

namespace fs = std::filesystem;

bool SessionInstallation::Build(const SessionSetup& setup, std::string& error)
{
    // Lets Build be called again on the same object. A Build that fails later on leaves what it
    // has made until the next Clear or Build, or the end of the object.
    Clear();
    if (!simulator.Start(simulatorProgram_, {"--user", kSessionUser, "--password", setup.password})) {
        error = "the service simulator did not start";
        return false;
    }
    TestConfigOptions options;
    options.operatorId = setup.operatorId;
    options.testServerUrl = simulator.HttpUrl("/test");
    options.dashboardUrl = simulator.HttpsUrl("/dashboard/package");
    options.finderUrl = simulator.HttpsUrl("/hotspots/list.csv");
    options.ssoUrl = setup.ssoTemplate ? *setup.ssoTemplate : LoginTemplate("/sso/login");
    // The page of the link log-in's template link: the helper posts only
    // links its installed pages hold.
    options.morePages = {{"html/links.htm", "<html><body><a href=\"" + EscapeMarkup(LoginTemplate("/sso/link")) +
                                                "\">My account</a></body></html>"}};
    installation = std::make_unique<TestInstallation>(options);

    const fs::path store = installation->Path() / "machine-store";
    fs::create_directories(store);
    fs::permissions(store, fs::perms::owner_all, fs::perm_options::replace);
    // The usage report server is given as host and port without a scheme, unlike the URLs above.
    installation->Write("settings.ini", "machineStore=" + store.string() + "\ncaBundle=" + simulator.CaFile() +
                                            "\nusageReportServer=localhost:" + std::to_string(simulator.HttpsPort()) +
                                            "\n");

    InstallSimulatedWlan(wlanProvider_, installation->Path(),
                         {Wlan0(setup.connected ? std::optional(SimulatedNetwork{}) : std::nullopt)});
    // The same user and password went to the simulator on its command line, so the two sides
    // agree.
    if (setup.credentials && !SaveCredentials(kCredentialsKeyPath, FromUtf8(kSessionUser), FromUtf8(setup.password))) {
        error = "the credentials could not be stored";
        return false;
    }
    return true;
}

// Without a network, the state, SSID and BSSID keep the defaults of SimulatedInterface.
SimulatedInterface SessionInstallation::Wlan0(const std::optional<SimulatedNetwork>& network)
{
    SimulatedInterface wlan0;
    wlan0.name = "wlan0";
    wlan0.description = "Simulated Wi-Fi adapter";
    if (network) {
        wlan0.state = wlan_interface_state_connected;
        wlan0.ssid = network->ssid;
        wlan0.bssid = network->bssid;
    }
    return wlan0;
}

// Writes the state file only; the provider copied by Build stays in place.
void SessionInstallation::SetNetwork(const std::optional<SimulatedNetwork>& network)
{
    WriteSimulatedWlanState(installation->Path(), {Wlan0(network)});
}

void SessionInstallation::Clear()
{
    // Stopping sets the ports to 0, so URLs taken before this no longer match the simulator.
    simulator.Stop();
    installation.reset();
}

void SessionInstallation::ConfigureOverPlainHttp()
{
    // These are fresh options, so the operator id from Build's setup is not carried over. The
    // settings file stays as Build wrote it.
    TestConfigOptions options;
    options.testServerUrl = simulator.HttpUrl("/test");
    options.ssoUrl = simulator.HttpUrl("/sso/login") + "|user=<%USER%>&pwd=<%PWD%>";
    options.dashboardUrl = simulator.HttpUrl("/dashboard/package");
    options.finderUrl = simulator.HttpUrl("/hotspots/list.csv");
    installation->Write("data/config.xml", MakeTestConfigXml(options));
    installation->Seal();
}

std::string SessionInstallation::LoginTemplate(const std::string& path) const
{
    return simulator.HttpsUrl(path) + "|user=<%USER%>&pwd=<%PWD%>&apmac=<%APMAC%>";
}
