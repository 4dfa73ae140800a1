#pragma once
// Which addresses may receive the stored credentials: only https hosts of a
// configured provider's single sign-on URL.
#include <string>

class CContentManager;

// True when the request URL is https and its host is that of a configured
// provider's single sign-on URL.
bool IsLogInHost(const CContentManager& content, const std::u16string& requestUrl);
