#pragma once
// Which addresses may receive the stored credentials: only the https single
// sign-on servers of the configured providers.
#include <string>
#include <string_view>

class CContentManager;

// True when the request URL is https and names the host and port (443 when
// none is written) of a configured provider's single sign-on URL: a caller
// can neither pick another server on that host nor a plain-text one.
bool IsLogInAddress(const CContentManager& content, const std::u16string& requestUrl);
