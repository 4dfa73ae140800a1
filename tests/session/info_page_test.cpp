// The information page, written over a real test installation's dashboard.
#include "session/info_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <string>

#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "support/installation.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both paths are relative to the installation's folder.
constexpr char kTemplate[] = "dashboard/template/info.htm";
constexpr char kPage[] = "dashboard/html/info.htm";

// Each test gets its own installation with the dashboard in place. That dashboard has no
// information page yet, which the tests expecting no page rely on.
class InfoPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Members are constructed before SetUp runs, so the test installation already exists when
        // the manager loads its configuration.
        CContentManager manager;
        ASSERT_TRUE(manager.LoadConfig());
        ASSERT_TRUE(manager.InstallDashboard());
    }

    // Writes the page for a network of that name; localIp receives the address that was put into
    // it.
    void Write(std::u16string ssid)
    {
        WlanConnectionInfo connection;
        connection.ssid = std::move(ssid);
        connection.apMac = u"00:11:22:33:44:55";
        WriteInfoPage(connection, localIp);
    }

    // Looks at the path itself without following a link, so even a dangling link counts as
    // existing.
    bool PageExists() const { return fs::exists(fs::symlink_status(install.Path() / kPage)); }
    // Files left beside the page, the page itself included.
    size_t FilesInPageFolder() const
    {
        // A default-constructed iterator marks the end of the folder.
        return size_t(std::distance(fs::directory_iterator(install.Path() / "dashboard/html"), {}));
    }

    TestInstallation install;
    std::string localIp;
};

TEST_F(InfoPageTest, TheNetworkNameIsWrittenAsHtmlTextInTheAnsiCodePage)
{
    struct Case {
        const char* name;
        std::u16string ssid;
        std::string templateText;
        std::string page;
    };
    // Characters the code page lacks become one question mark each, also U+1F511, which takes two
    // UTF-16 units. The literals are split after \xf3 and \x80 because a hex escape would swallow
    // the d or 5 behind it. The explicit lengths keep the zero bytes: 8 + 1 + 8 = 17 for two
    // placeholders around one zero.
    const Case cases[] = {
        {"markup", u"<b>Caf\u00e9 & \"Bar\"</b>", "<p><%SSID%></p>",
         "<p>&lt;b&gt;Caf\xe9 &amp; &quot;Bar&quot;&lt;/b&gt;</p>"},
        {"outside the code page", u"\u6771\u4eac \u0141\u00f3d\u017a \U0001F511", "<%SSID%>",
         "?? ?\xf3"
         "d? ?"},
        {"euro", u"\u20ac5", "<%SSID%>",
         "\x80"
         "5"},
        {"every placeholder", u"net", "<%SSID%>/<%SSID%>/<%SSID", "net/net/<%SSID"},
        {"cut at the first zero byte", u"net", std::string("<%SSID%>\0<%SSID%>", 17), "net"},
        {"utf-16 template", u"net", std::string("<\0h\0>\0", 6), "<"},
        {"255 bytes before escaping", std::u16string(300, u'&'), "<%SSID%>",
         [] {
             // The name is cut first and escaped afterwards: 300 ampersands become 255, which
             // makes 1275 bytes of page. Cutting after escaping would leave only 51 of them.
             std::string page;
             for (int i = 0; i < 255; ++i)
                 page += "&amp;";
             return page;
         }()},
        {"empty name", u"", "[<%SSID%>]", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install.Write(kTemplate, c.templateText);
        Write(c.ssid);
        EXPECT_EQ(install.Read(kPage), c.page);
    }
}

TEST_F(InfoPageTest, TheAddressOfThisHostReplacesItsPlaceholder)
{
    Write(u"Davidudi");
    // Has to be a named string, as the match results point into it.
    const std::string page = install.Read(kPage);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(page, match,
                                 std::regex("<html><body>SSID Davidudi IP ([0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+)"
                                            "</body></html>")))
        << page;
    // The caller gets the same address that the page shows.
    EXPECT_EQ(localIp, match[1].str());
}

TEST_F(InfoPageTest, ThePageJoinsTheDashboardDigest)
{
    Write(u"first");
    EXPECT_TRUE(CheckDashboardDigest());
    // Going online again rewrites the page and the digest.
    Write(u"second");
    EXPECT_THAT(install.Read(kPage), ::testing::HasSubstr("SSID second IP"));
    EXPECT_TRUE(CheckDashboardDigest());
}

TEST_F(InfoPageTest, WithoutTemplateNothingIsWritten)
{
    Write(u"first");
    const std::string page = install.Read(kPage);
    const std::string digest = install.Read("db.dat");
    fs::remove(install.Path() / kTemplate);

    Write(u"second");
    EXPECT_EQ(install.Read(kPage), page);
    // Page and digest are both unchanged, yet the check fails: the digest covers the template too,
    // and that is gone.
    EXPECT_EQ(install.Read("db.dat"), digest);
    EXPECT_FALSE(CheckDashboardDigest());
}

TEST_F(InfoPageTest, ATemplateThatIsNoRegularFileIsNotRead)
{
    const std::string digest = install.Read("db.dat");
    const auto templatePath = install.Path() / kTemplate;
    fs::remove(templatePath);
    ASSERT_EQ(mkfifo(templatePath.c_str(), 0600), 0);
    // A pipe with no writer would hold a blocking open for ever.
    auto writing = std::async(std::launch::async, [this] { Write(u"net"); });
    // The future from std::async waits in its destructor, so a stuck writer has to be released
    // before the assertion below leaves the test.
    const bool finished = writing.wait_for(5s) == std::future_status::ready;
    if (!finished) {
        // Lets a stuck reader go, so that the test can end.
        const int writer = open(templatePath.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody has the pipe open for reading, so
        // there may be nothing to close.
        if (writer >= 0)
            close(writer);
    }
    ASSERT_TRUE(finished);
    EXPECT_FALSE(PageExists());
    EXPECT_EQ(install.Read("db.dat"), digest);

    fs::remove(templatePath);
    // A folder can be opened without blocking, but it is no regular file either.
    fs::create_directory(templatePath);
    Write(u"net");
    EXPECT_FALSE(PageExists());
}

TEST_F(InfoPageTest, AnOversizedTemplateIsNotRead)
{
    // The limit is inclusive: one byte more is refused, exactly the limit is written in full. Text
    // without placeholders keeps its size.
    install.Write(kTemplate, std::string(kInfoTemplateLimit + 1, 'x'));
    Write(u"net");
    EXPECT_FALSE(PageExists());
    install.Write(kTemplate, std::string(kInfoTemplateLimit, 'x'));
    Write(u"net");
    EXPECT_EQ(install.Read(kPage).size(), kInfoTemplateLimit);
}

TEST_F(InfoPageTest, ALinkAtThePagePathIsReplacedNotWrittenThrough)
{
    const auto outside = install.Write("outside.txt", "outside");
    fs::create_symlink(outside, install.Path() / kPage);

    Write(u"net");
    EXPECT_EQ(install.Read("outside.txt"), "outside");
    // The link itself is gone: symlink_status would report a link here, where status would follow
    // it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(install.Path() / kPage)));
    EXPECT_THAT(install.Read(kPage), ::testing::StartsWith("<html><body>SSID net IP "));
    EXPECT_TRUE(CheckDashboardDigest());
}

TEST_F(InfoPageTest, APageThatCannotBeWrittenLeavesNoSideFileAndNoDigest)
{
    // A folder at the page's path keeps the page from being put there.
    fs::create_directory(install.Path() / kPage);
    // Counted with that folder in place, so a leftover side file would raise the number by one.
    const size_t files = FilesInPageFolder();
    const std::string digest = install.Read("db.dat");

    Write(u"net");
    EXPECT_TRUE(fs::is_directory(install.Path() / kPage));
    EXPECT_EQ(FilesInPageFolder(), files);
    EXPECT_EQ(install.Read("db.dat"), digest);
}

}  // namespace
