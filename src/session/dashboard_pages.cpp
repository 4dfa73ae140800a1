/*
 * Turns the online state into a page address for the browser control and has the helper install
 * the dashboard when needed.
 */
#include "session/dashboard_pages.h"

#include "base/paths.h"
#include "content/digest_checks.h"
#include "privileged/privileged_operations.h"
#include "session/browser_port.h"

void ShowPage(IBrowser& browser, std::u16string_view relativePath)
{
    browser.Navigate2(MakeFileUrlBesideExe(relativePath));
}

std::u16string_view HomePage(bool isOnline)
{
    return isOnline ? kOnlinePage : kOfflinePage;
}

void OnHome(IBrowser& browser, bool isOnline)
{
    ShowPage(browser, HomePage(isOnline));
}

bool EnsureDashboardInstalled(IPrivilegedOperations& privileged)
{
    // The helper is asked only after a failed check, and any reply but Done counts as failure.
    return CheckDashboardDigest() || privileged.InstallDashboard() == HelperReply::Done;
}
