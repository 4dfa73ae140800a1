// Log-in templates: any template with any credentials. The URL is the text
// before the last "|", and a body without placeholders is sent unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fuzz_support.h"
#include "session/login_template.h"

// Cuts the input into three credential strings, takes what is left as the template and expands it
// once. What to expect is worked out here from the template alone, so the outputs are compared
// without a second expansion. With no bar the call must refuse; with one, the URL is compared in
// full and the body only where no credential could enter it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    LoginCredentials credentials;
    credentials.user = FromUtf8(input.ConsumeRandomLengthString());
    credentials.password = FromUtf8(input.ConsumeRandomLengthString());
    credentials.apMac = FromUtf8(input.ConsumeRandomLengthString());
    const std::u16string loginTemplate = FromUtf8(input.ConsumeRemainingBytesAsString());

    // A marker rather than an empty string, so that a refused call that merely clears its outputs
    // is noticed too.
    const std::u16string untouched = u"untouched";
    std::u16string requestUrl = untouched;
    std::u16string body = untouched;
    const size_t bar = loginTemplate.rfind(u'|');
    const bool expanded = ExpandLoginTemplate(loginTemplate, credentials, requestUrl, body);
    Require(expanded == (bar != std::u16string::npos), "a template expanded without a \"|\", or refused with one");
    if (!expanded) {
        Require(requestUrl == untouched && body == untouched, "a refused template changed its outputs");
        return 0;
    }
    // For "a|b|c" the bar is at 3: the URL must be "a|b" and the body template is "c". A bar at
    // the very end gives an empty body template.
    Require(requestUrl == loginTemplate.substr(0, bar), "a request URL other than the text before the last \"|\"");
    const std::u16string bodyTemplate = loginTemplate.substr(bar + 1);
    if (bodyTemplate.find(u"<%") == std::u16string::npos)
        Require(body == bodyTemplate, "a body without placeholders was changed");
    return 0;
}
