#pragma once
// The dashboard pages the browser control shows: the offline page while not
// online, the online page once the session is online.
#include <string_view>

class IBrowser;
class IPrivilegedOperations;

// Relative to the program folder, for MakeFileUrlBesideExe.
inline constexpr std::u16string_view kOfflinePage = u"dashboard/html/offline.htm";
inline constexpr std::u16string_view kOnlinePage = u"dashboard/html/online.htm";

// Shows a page beside the program in the browser control; the navigation
// passes through BeforeNavigate2 like any other.
void ShowPage(IBrowser& browser, std::u16string_view relativePath);

// The page of the Home command.
std::u16string_view HomePage(bool isOnline);
// History > "Home": the online page while online, else the offline page.
void OnHome(IBrowser& browser, bool isOnline);

// The dashboard as installed: checked here, and rebuilt by the helper only
// when the check fails. False when it is not intact afterwards.
bool EnsureDashboardInstalled(IPrivilegedOperations& privileged);
