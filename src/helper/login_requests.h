#pragma once
// The helper's log-in posts: the body, which holds the password, is sent to
// the portal and only the portal's verdict comes back.
#include <string>

#include "privileged/privileged_operations.h"

// Posts the body to the request URL and reads the answer as the automatic
// log-in's document (token, or code and message). The body is wiped.
LoginAnswer PostAutomaticLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop);
// The same for a link's log-in, whose answer names the address to open.
LoginAnswer PostLinkLogin(const std::u16string& requestUrl, std::u16string& body, const StopFlag& stop);
