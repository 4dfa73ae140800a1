#pragma once
// Where a request goes.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/client_config.h"  // DateStamp

struct HttpTarget {
    static constexpr int32_t kHttp = 1;
    static constexpr int32_t kHttps = 2;

    int32_t scheme = 0;
    std::u16string host;
    // 0 at connect time means the scheme's default.
    int32_t port = 0;
    // Everything after the first "/" behind the host, without that "/";
    // the query is included. May be empty.
    std::u16string path;
    // When greater than 0 a response whose Last-Modified date is known and
    // not later than this ends the request successfully without a body.
    DateStamp notModifiedThreshold = 0;
    // A body longer than this fails the request, and a file it was going
    // into is removed; 0 leaves the body unlimited.
    uint64_t maxBodyBytes = 0;

    // Fills scheme, host, port and path from the URL and leaves the threshold
    // alone. False only for an empty URL; other malformed URLs still parse.
    bool ParseTarget(std::u16string_view url);
};

// The URL's pieces as written: the scheme text ("http" when there is no
// "://"), the host, the port (-1 when none is written, 0 when it has no
// digits) and the path. False for an empty URL.
bool SplitUrl(std::u16string_view url, std::u16string& scheme, std::u16string& host, int32_t& port,
              std::u16string& path);

// True when the URL's scheme is https (any case) and it names a host: the
// only kind of address credentials, tokens and pages travel to.
bool IsHttpsUrl(std::u16string_view url);
