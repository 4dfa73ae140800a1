/*
 * Turns a numeric id into a fixed English text through a single switch. There is no state and no
 * loading step, so a call can come from any thread at any time, and each call builds a new string
 * that the caller owns. The texts are UTF-16 literals compiled into the program, so a changed
 * wording needs a rebuild.
 */
#include "base/string_table.h"

std::u16string LoadResourceString(int id)
{
    // The parameter is a plain int, so numbers outside the enum are accepted too: 110 gives "Wi-Fi
    // Finder", while 99 matches no case and ends at default.
    switch (id) {
    case IDS_OLE_INIT_FAILED:
        return u"OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
    // The ampersand is part of the returned text; nothing here strips it.
    case IDS_ABOUTBOX: return u"&About";
    case IDS_EQA_SETUP_SUCCESS:
        return u"EQA setup is successful.\n\nPlease make sure NetworkManager is running before launching Nuvella Connect.";
    case IDS_EQA_WIZARD: return u"EQA Wizard";
    case IDS_WZC_NOT_RUNNING: return u"NetworkManager is not running. Wizard is aborted.";
    case IDS_NO_VALID_CONNECTION: return u"Unable to find the valid network connections. Wizard is aborted.";
    case IDS_EMPTY_CREDENTIALS: return u"Username and password cannot be empty.";
    case IDS_EQA_SETUP_FAILED: return u"Unable to complete EQA setup. Ensure your network adapter supports 802.1x.";
    case IDS_FILES_MISSING:
        return u"Some files or components are missing. Re-install the application and then try again.";
    case IDS_APP_TITLE: return u"Nuvella Connect";
    case IDS_WIFI_FINDER: return u"Wi-Fi Finder";
    case IDS_REMOVE_EQA_CONFIRM: return u"EQA configurations will be removed.\n\nWould you like to continue?";
    case IDS_REMOVE_EQA_SUCCESS: return u"EQA configurations are removed successfully.";
    case IDS_REMOVE_EQA_FAILED:
        // The two literals are joined into one text, so the space after "or" has to stay inside
        // the first one.
        return u"Unable to remove EQA configurations. You may remove it manually in your network settings, or "
               u"with `nmcli connection delete Davidudi`.";
    case IDS_HOTSPOTS_UPDATED: return u"Hotspot list is updated successfully.";
    case IDS_HOTSPOTS_NETWORK_PROBLEM: return u"Unable to update hotspot list due to network problem. Try again later.";
    case IDS_HOTSPOTS_LATEST: return u"You have the latest hotspot list.";
    case IDS_PORTAL_LOGIN_FAILED: return u"Unable to log-in to the mobile portal. Try again later.";
    case IDS_CONFIGURE_EQA_FIRST: return u"Please configure EQA to access the mobile portal.";
    case IDS_RESET_FILTERS: return u"Reset filters";
    case IDS_ADMIN_RIGHTS_NEEDED:
        return u"Nuvella Connect could not reach its system service, or the service refused. Make sure the "
               u"nuvella-connect package is installed completely, then start the program again.";
    case IDS_LINK_NOT_OPENED:
        return u"The link could not be opened in your web browser. Make sure a default web browser is set up.";
    case IDS_ADMIN_PERMISSION_NOT_GIVEN:
        return u"Setting up the secure network needs an administrator's permission. It was not given.";
    default: return {};
    }
}
