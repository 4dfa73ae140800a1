#pragma once
// The program's string table: the user-visible texts that several parts share.
#include <string>

enum StringId : int {
    IDS_OLE_INIT_FAILED = 100,
    IDS_ABOUTBOX = 101,
    IDS_EQA_SETUP_SUCCESS = 102,
    IDS_EQA_WIZARD = 103,
    IDS_WZC_NOT_RUNNING = 104,
    IDS_NO_VALID_CONNECTION = 105,
    IDS_EMPTY_CREDENTIALS = 106,
    IDS_EQA_SETUP_FAILED = 107,
    IDS_FILES_MISSING = 108,
    IDS_APP_TITLE = 109,
    IDS_WIFI_FINDER = 110,
    IDS_REMOVE_EQA_CONFIRM = 111,
    IDS_REMOVE_EQA_SUCCESS = 112,
    IDS_REMOVE_EQA_FAILED = 113,
    IDS_HOTSPOTS_UPDATED = 114,
    IDS_HOTSPOTS_NETWORK_PROBLEM = 115,
    IDS_HOTSPOTS_LATEST = 116,
    IDS_PORTAL_LOGIN_FAILED = 117,
    IDS_CONFIGURE_EQA_FIRST = 118,
    IDS_RESET_FILTERS = 119,
    IDS_ADMIN_RIGHTS_NEEDED = 120,
    IDS_LINK_NOT_OPENED = 121,
};

// The text of an id; an id without a text gives an empty text.
std::u16string LoadResourceString(int id);
