/*
 * Fixes how forgiving URL parsing is. ParseTarget fills in what a URL leaves out or garbles, while
 * SplitUrl reports the pieces in a rawer form in which a missing port and an empty one differ.
 */
#include "http/http_target.h"

#include <gtest/gtest.h>

TEST(ParseTarget, SplitsUrlsAsWritten)
{
    struct Case {
        const char16_t* url;
        int32_t scheme;
        const char16_t* host;
        int32_t port;
        const char16_t* path;
    };
    // Scheme 2 stands for https in any letter case, and the other schemes listed give 1. Ports are
    // read up to the first non-digit: "12ab" gives 12, while "abc" and 0 fall back to the default
    // of 80.
    const Case cases[] = {
        {u"h/login?x=1", 1, u"h", 80, u"login?x=1"},
        {u"https://h:8443", 2, u"h", 8443, u""},
        {u"https://h", 2, u"h", 443, u""},
        {u"HTTPS://Host/a/b", 2, u"Host", 443, u"a/b"},
        {u"http://h:0/x", 1, u"h", 80, u"x"},
        {u"http://h/", 1, u"h", 80, u""},
        {u"http://h:abc/x", 1, u"h", 80, u"x"},
        {u"https://h:12ab/x", 2, u"h", 12, u"x"},
        {u"ftp://h/x", 1, u"h", 80, u"x"},
        {u"http://127.0.0.1:8080/dashboard?op=nuvella&platform=win", 1, u"127.0.0.1", 8080,
         u"dashboard?op=nuvella&platform=win"},
        // The first "/" after the host ends it, even inside a query.
        {u"http://h?q=/x", 1, u"h?q=", 80, u"x"},
        // A port that cannot be a port is kept for the connection to refuse.
        {u"http://h:99999/", 1, u"h", 99999, u""},
        {u"://h/p", 1, u"h", 80, u"p"},
    };
    for (const auto& c : cases) {
        HttpTarget target;
        // A value other than zero, so a parser that reset the whole target would be noticed.
        target.notModifiedThreshold = 123;
        ASSERT_TRUE(target.ParseTarget(c.url));
        EXPECT_EQ(target.scheme, c.scheme);
        EXPECT_EQ(target.host, c.host);
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.notModifiedThreshold, 123) << "the threshold is left alone";
    }
}

TEST(ParseTarget, EmptyUrlFailsAndChangesNothing)
{
    HttpTarget target;
    EXPECT_FALSE(target.ParseTarget(u""));
    EXPECT_EQ(target.scheme, 0);
    EXPECT_EQ(target.port, 0);
    EXPECT_TRUE(target.host.empty());
}

TEST(SplitUrl, ReportsMissingAndEmptyPorts)
{
    std::u16string scheme, host, path;
    // Starts at a value that neither call should return, so an untouched port cannot pass for a
    // reported one.
    int32_t port = 7;
    ASSERT_TRUE(SplitUrl(u"x://h/p", scheme, host, port, path));
    EXPECT_EQ(scheme, u"x");
    EXPECT_EQ(port, -1);
    ASSERT_TRUE(SplitUrl(u"h:/p", scheme, host, port, path));
    EXPECT_EQ(scheme, u"http");
    EXPECT_EQ(port, 0);
}
