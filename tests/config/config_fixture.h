#pragma once
// A small valid configuration document for the tests of this folder, and a
// way to write variants of it to a real file.
#include <string>
#include <string_view>

#include "base/text.h"
#include "support/temp_folder.h"

inline constexpr std::string_view kValidConfig =
    "<eqa-config>\n"
    " <client-config>\n"
    "  <operator>oakcell</operator>\n"
    "  <wifi-finder><local-store stamp=\"20090801120000\" sync-stamp=\"0\">"
    "<url>http://finder.example/hotspots</url><update-interval>86400</update-interval></local-store></wifi-finder>\n"
    "  <test-servers><server><url>http://test.example/ping</url></server></test-servers>\n"
    "  <service-providers>\n"
    "   <service-provider id=\"oakcell\"><display-name>Oakcell</display-name><logo>oakcell.bmp</logo>\n"
    "    <domains>"
    "<domain><name>Oakcell</name><value>oakcell.example</value></domain>"
    "<domain><name>Oakcell Business</name><value>biz.oakcell.example</value></domain>"
    "</domains>\n"
    "    <dashboard><single-sign-on><url>https://portal.example/sso|u=&lt;%USER%&gt;&amp;p=&lt;%PWD%&gt;</url>"
    "</single-sign-on><local-store stamp=\"1\" sync-stamp=\"2\"><url>http://db.example/oak</url>"
    "<update-interval>3600</update-interval></local-store></dashboard>\n"
    "   </service-provider>\n"
    "   <service-provider id=\"brightwave\"><display-name>Brightwave</display-name><logo>bw.bmp</logo>\n"
    "    <domains><domain><name>Brightwave</name><value>brightwave.example</value></domain></domains>\n"
    "    <dashboard><local-store stamp=\"0\" sync-stamp=\"0\"><url>http://db.example/bw</url>"
    "<update-interval>60</update-interval></local-store></dashboard>\n"
    "   </service-provider>\n"
    "  </service-providers>\n"
    " </client-config>\n"
    "</eqa-config>\n";

// The valid document with every `from` replaced by `to`; a `from` that is
// not there gives a text that says so (and is no document).
inline std::string ConfigVariant(std::string_view from, std::string_view to)
{
    std::string text(kValidConfig);
    if (text.find(from) == std::string::npos || from.empty())
        return "pattern not found: " + std::string(from);
    ReplaceAll(text, from, to);
    return text;
}
