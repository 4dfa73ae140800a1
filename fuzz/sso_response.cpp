// The single sign-on service's answer file: any bytes go through the three
// readers; an error answer reads as an error through each of them.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "session/sso_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = WriteScratchFile("sso.tmp", data, size);
    const auto predefined = ParsePredefinedModeResponse(path);
    const auto adHoc = ParseAdHocModeResponse(path);

    CSSOResponse error;
    if (!ParseErrorResponse(path, error))
        return 0;
    for (const CSSOResponse* response : {static_cast<const CSSOResponse*>(predefined.get()),
                                         static_cast<const CSSOResponse*>(adHoc.get())}) {
        Require(response != nullptr && response->HasError(), "an error answer read as a success");
        Require(response->code == error.code && response->message == error.message,
                "an error answer read with another code or message");
    }
    return 0;
}
