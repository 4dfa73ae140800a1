/*
 * Drives a real web-engine control against small local HTML pages and checks which navigations it
 * reports to its event sink and where it ends up. The fixture writes the pages, attaches a
 * recording sink and shows the control. A test then navigates or clicks, runs the Qt event loop
 * until a load signal or a recorded navigation arrives, and compares the record with the page's
 * title, URL or history. A cancel predicate set on the sink before loading decides which addresses
 * are refused, which keeps the made-up hosts from being loaded. The last test puts the same
 * control inside the main window.
 */
#include "ui/browser_control.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>

#include <functional>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "helper/dashboard_links.h"
#include "helper/link_form.h"
#include "session/dashboard_pages.h"
#include "support/installation.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"

namespace {

// An upper bound, not a delay: the waits end as soon as their condition holds, so the full time
// passes only when something fails.
constexpr int kLoadTimeoutMs = 20000;

struct Navigation {
    bool isTopLevel;
    std::u16string url;
};

class RecordingSink : public IBrowserEvents {
public:
    void BeforeNavigate2(bool isTopLevel, const std::u16string& url, bool& cancel) override
    {
        // Recorded before the predicate is asked, so refused navigations are in the list too. An
        // entry therefore shows that a navigation was requested, not that its page loaded.
        navigations.push_back({isTopLevel, url});
        // An empty std::function throws when called, hence the test of cancelIf first. With no
        // predicate set, cancel becomes false and the navigation proceeds.
        cancel = cancelIf && cancelIf(url);
    }
    void CommandStateChange(long command, bool enabled) override { states.emplace_back(command, enabled); }

    // Matching the end of the URL lets callers name a page without the temporary folder's path; a
    // whole URL works as well. The ending and the frame flag must match in the same entry.
    bool Saw(const std::u16string& ending, bool isTopLevel) const
    {
        for (const Navigation& n : navigations)
            if (n.isTopLevel == isTopLevel && n.url.ends_with(ending))
                return true;
        return false;
    }
    // The last state reported for a command, -1 when none was.
    int LastState(long command) const
    {
        // Searched from the newest report back, so a later state replaces an earlier one: back
        // enabled, forward disabled, back disabled gives 0 for back.
        for (auto it = states.rbegin(); it != states.rend(); ++it)
            if (it->first == command)
                return it->second ? 1 : 0;
        return -1;
    }

    std::vector<Navigation> navigations;
    std::vector<std::pair<long, bool>> states;
    std::function<bool(const std::u16string&)> cancelIf;
};

class BrowserControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the control is made, because Qt cannot construct a widget without an
        // application object.
        TestApplication(QtTestDisplay::Xvfb);
        // The template link is written with HTML entities, so the parsed address holds a literal
        // <%USER%> and plain ampersands, while the %26 inside the last value is percent-encoding
        // that HTML parsing leaves alone.
        pages.Write("top.htm",
                    "<html><head><title>Top</title></head><body>"
                    "<a id='next' href='next.htm'>next</a> <a id='blocked' href='blocked.htm'>blocked</a> "
                    "<a id='template' href='https://portal.invalid/login|user=&lt;%USER%&gt;&amp;pwd=&lt;%PWD%&gt;"
                    "&amp;keep=a%26b'>log in</a></body></html>");
        pages.Write("frames.htm", "<html><body><iframe src='frame.htm'></iframe></body></html>");
        // The frame clicks its own link from a zero timer, which yields a second navigation inside
        // the frame without any help from the test.
        pages.Write("frame.htm",
                    "<html><body><a id='inner' href='inner.htm'>inner</a>"
                    "<script>setTimeout(function(){ document.getElementById('inner').click(); }, 0);</script>"
                    "</body></html>");
        pages.Write("inner.htm", "<html><body>inner</body></html>");
        pages.Write("next.htm", "<html><head><title>Next</title></head><body>next</body></html>");
        pages.Write("windows.htm",
                    "<html><head><title>Windows</title></head><body>"
                    "<a id='blank' target='_blank' href='http://news.invalid/new'>new window</a> "
                    "<a id='local' target='_blank' href='next.htm'>local in a new window</a> "
                    "<button id='open' onclick=\"window.open('http://news.invalid/opened')\">open</button>"
                    "</body></html>");
        pages.Write("blocked.htm", "<html><head><title>Blocked</title></head><body>blocked</body></html>");
        control = std::make_unique<CExplorer1>();
        // Attached before anything is loaded, so the first navigation is already on record.
        control->SetEvents(&sink);
        control->resize(640, 480);
        control->show();
    }

    std::u16string Url(const char* page) const
    {
        // The name is widened byte by byte and nothing is escaped, so page has to be plain ASCII.
        return u"file://" + pages.Wide() + u"/" + std::u16string(page, page + strlen(page));
    }

    // Navigates and waits until the top-level page has loaded.
    void Load(const char* page)
    {
        // The spy exists before the navigation starts, otherwise a quick loadFinished could be
        // missed. A failing ASSERT leaves this helper only, not the test that called it.
        QSignalSpy loaded(control.get(), &QWebEngineView::loadFinished);
        control->Navigate2(Url(page));
        ASSERT_TRUE(loaded.wait(kLoadTimeoutMs)) << page;
        ASSERT_TRUE(loaded.first().first().toBool()) << page;
    }

    void Click(const char* id)
    {
        // Runs asynchronously and returns before the click has happened, so the caller has to wait
        // for its effect. The engine does not count a scripted click as a user's gesture.
        control->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(id));
    }

    // A mouse click on the middle of the element.
    void ClickAsTheUser(const char* id)
    {
        QPoint centre;
        bool done = false;
        // The element's position comes back through a callback, so the event loop has to run until
        // done is set. Viewport coordinates serve directly as widget coordinates for the click.
        control->page()->runJavaScript(
            QStringLiteral("(function(){ var r = document.getElementById('%1').getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(id),
            [&](const QVariant& value) {
                const QVariantList point = value.toList();
                // Any other result leaves the point at (0,0), while done is still set so that the
                // wait ends.
                if (point.size() == 2)
                    centre = QPoint(point[0].toInt(), point[1].toInt());
                done = true;
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs));
        // A web view takes its input through a child widget, its focus proxy. Events sent to the
        // view itself would not reach the page.
        QWidget* input = control->focusProxy() ? control->focusProxy() : control.get();
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Waits until the page's title is the given one; back and forward may
    // bring a page back from the cache without loading it.
    bool WaitForTitle(const QString& expected)
    {
        return QTest::qWaitFor([&] { return Title() == expected; }, kLoadTimeoutMs);
    }

    QString Title()
    {
        // Asks the document itself, running the event loop until the answer arrives. A timeout
        // records a failure and yields an empty title.
        QString title;
        bool done = false;
        control->page()->runJavaScript("document.title", [&](const QVariant& value) {
            title = value.toString();
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs));
        return title;
    }

    // Members are destroyed in reverse order, so the control goes first, while the sink it reports
    // to and the pages still exist.
    TempFolder pages;
    RecordingSink sink;
    std::unique_ptr<CExplorer1> control;
};

TEST_F(BrowserControlTest, TellsFrameNavigationsFromTopLevelOnes)
{
    Load("frames.htm");
    ASSERT_FALSE(sink.navigations.empty());
    EXPECT_TRUE(sink.navigations.front().isTopLevel);
    EXPECT_EQ(sink.navigations.front().url, Url("frames.htm"));
    // The frame's own page and the link clicked inside the frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"/inner.htm", false); }, kLoadTimeoutMs));
    // No wait is needed: the link to inner.htm is in frame.htm, so the frame's own navigation was
    // recorded earlier.
    EXPECT_TRUE(sink.Saw(u"/frame.htm", false));
    EXPECT_FALSE(sink.Saw(u"/frame.htm", true));
    EXPECT_FALSE(sink.Saw(u"/inner.htm", true));

    Load("top.htm");
    QSignalSpy loaded(control.get(), &QWebEngineView::loadFinished);
    Click("next");
    ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
    EXPECT_TRUE(sink.Saw(u"/next.htm", true));
    EXPECT_FALSE(sink.Saw(u"/next.htm", false));
}

TEST_F(BrowserControlTest, CancelledNavigationStaysOnThePage)
{
    sink.cancelIf = [](const std::u16string& url) { return url.ends_with(u"/blocked.htm"); };
    Load("top.htm");
    Click("blocked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"/blocked.htm", true); }, kLoadTimeoutMs));
    // Give a navigation that was not stopped time to commit.
    QTest::qWait(500);
    EXPECT_EQ(control->url(), QUrl::fromLocalFile(QString::fromStdU16String(pages.Wide() + u"/top.htm")));
    EXPECT_EQ(Title(), "Top");
    // A navigation that committed would have added a second history entry beside top.htm.
    EXPECT_EQ(control->history()->count(), 1);
}

TEST_F(BrowserControlTest, CancelledNavigationStartedByNavigate2StaysOnThePage)
{
    sink.cancelIf = [](const std::u16string& url) { return url.ends_with(u"/blocked.htm"); };
    Load("top.htm");
    // Load() would not do here, since it demands a load that finishes successfully.
    control->Navigate2(Url("blocked.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"/blocked.htm", true); }, kLoadTimeoutMs));
    QTest::qWait(500);
    EXPECT_EQ(Title(), "Top");
}

TEST_F(BrowserControlTest, LogInTemplateLinkIsReportedAsWritten)
{
    sink.cancelIf = [](const std::u16string& url) { return url.starts_with(u"https:"); };
    Load("top.htm");
    Click("template");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"keep=a%26b", true); }, kLoadTimeoutMs));
    // Decoding %26 would change the meaning: keep=a%26b is one field with the value a&b, whereas
    // keep=a&b is the field keep=a followed by another named b.
    EXPECT_EQ(sink.navigations.back().url, u"https://portal.invalid/login|user=<%USER%>&pwd=<%PWD%>&keep=a%26b");
}

// The helper finds every template link the engine hands over on the page
// that holds it: the shipped pages' links, and links spelled in ways the
// engine escapes or rewrites.
TEST_F(BrowserControlTest, TemplateLinksAsHandedOverAreFoundOnTheirPages)
{
    // The spellings cover an upper-case scheme with the default port, dot segments
    // (/sso/./x/../link is /sso/link), characters an engine may escape, and the windows-1252 byte
    // E9, which a URL path carries as %C3%A9.
    pages.Write("spellings.htm",
                "<html><head><meta charset='windows-1252'></head><body>"
                "<a href='HTTPS://Portal.Example:443/sso/link|user=&lt;%USER%&gt;&amp;pwd=&lt;%PWD%&gt;'>a</a>"
                "<a href='https://portal.example/sso/./x/../link|u=&lt;%USER%&gt; &quot;x&quot; `{^}` %41'>b</a>"
                "<a href='https://portal.example/sso/caf\xe9|u=&lt;%USER%&gt;&amp;t=%26'>c</a>"
                "</body></html>");
    const std::string shipped = std::string(NVX_SOURCE_DIR) + "/resources/dashboard";
    const struct {
        std::u16string page;
        std::string dashboard;
        size_t templateLinks;
    } cases[] = {
        {u"file://" + FromUtf8(shipped) + u"/html/links.htm", shipped, 1},
        {u"file://" + FromUtf8(shipped) + u"/html/partners.htm", shipped, 1},
        {Url("spellings.htm"), pages.Path().string(), 3},
    };
    sink.cancelIf = [](const std::u16string& url) { return url.starts_with(u"https:") || url.starts_with(u"http:"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.page));
        QSignalSpy loaded(control.get(), &QWebEngineView::loadFinished);
        control->Navigate2(c.page);
        ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
        // Drops the page's own file navigation, so that the loop below looks up nothing but the
        // clicked links.
        sink.navigations.clear();
        control->page()->runJavaScript(
            "document.querySelectorAll('a').forEach(function(a){ if (a.href.indexOf('|') >= 0 || "
            "a.href.indexOf('%7C') >= 0) a.click(); })");
        ASSERT_TRUE(QTest::qWaitFor([&] { return sink.navigations.size() >= c.templateLinks; }, kLoadTimeoutMs));
        for (const Navigation& navigation : sink.navigations)
            EXPECT_TRUE(DashboardHoldsLink(c.dashboard, LinkForm(navigation.url))) << ToUtf8(navigation.url);
    }
}

// Links meant for a new window pass BeforeNavigate2 as top-level
// navigations of the control, which never opens a window of its own.
TEST_F(BrowserControlTest, NewWindowLinksAreTopLevelNavigationsOfTheControl)
{
    sink.cancelIf = [](const std::u16string& url) { return url.starts_with(u"http:"); };
    Load("windows.htm");
    // Counted after the page has loaded, so windows that exist anyway are part of the baseline.
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    ClickAsTheUser("blank");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"http://news.invalid/new", true); }, kLoadTimeoutMs));
    ClickAsTheUser("open");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.Saw(u"http://news.invalid/opened", true); }, kLoadTimeoutMs));
    // Time for a stray window to appear before the count is compared.
    QTest::qWait(300);
    EXPECT_EQ(Title(), "Windows");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);

    // One that may proceed loads in the control itself.
    ClickAsTheUser("local");
    EXPECT_TRUE(WaitForTitle("Next"));
    EXPECT_TRUE(sink.Saw(u"/next.htm", true));
}

TEST_F(BrowserControlTest, GoBackAfterANavigationAndForwardAgain)
{
    Load("top.htm");
    // Not 1 rather than 0, because -1, no report at all so far, is just as good here.
    EXPECT_NE(sink.LastState(CSC_NAVIGATEBACK), 1);
    QSignalSpy loaded(control.get(), &QWebEngineView::loadFinished);
    // A click by the user: the engine skips history entries of pages that
    // moved on without the user's doing.
    ClickAsTheUser("next");
    ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
    // Waited for separately, as the command state need not have been reported by the time the load
    // finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.LastState(CSC_NAVIGATEBACK) == 1; }, kLoadTimeoutMs));
    EXPECT_NE(sink.LastState(CSC_NAVIGATEFORWARD), 1);

    control->GoBack();
    EXPECT_TRUE(WaitForTitle("Top"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.LastState(CSC_NAVIGATEFORWARD) == 1; }, kLoadTimeoutMs));
    EXPECT_EQ(sink.LastState(CSC_NAVIGATEBACK), 0);

    control->GoForward();
    EXPECT_TRUE(WaitForTitle("Next"));
    EXPECT_EQ(sink.LastState(CSC_NAVIGATEFORWARD), 0);
}

TEST_F(BrowserControlTest, FolderWithSpecialCharactersLoads)
{
    TempFolder odd;
    // In a URL a bare # starts a fragment and a bare % starts an escape, so this folder is found
    // only if both are treated as part of the path.
    odd.Write("a b#1%/page.htm", "<html><head><title>Odd</title></head></html>");
    QSignalSpy loaded(control.get(), &QWebEngineView::loadFinished);
    control->Navigate2(u"file://" + odd.Wide() + u"/a b#1%/page.htm");
    ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
    EXPECT_EQ(Title(), "Odd");
    // The reported form has # as %23 and % as %25, while the space stays as it is.
    EXPECT_EQ(sink.navigations.back().url, u"file://" + odd.Wide() + u"/a b%231%25/page.htm");
}

// The whole main window with the real control shows the offline page.
TEST(MainWindowBrowserTest, StartShowsTheOfflinePage)
{
    TestApplication(QtTestDisplay::Xvfb);
    TestInstallation installation;
    // The helper's rebuild of the pages runs in this process.
    LocalPrivileged helper;
    MessageRecorder messages;
    CNVXClientWinDlg window(MakeWebEngineBrowser, nullptr, SessionFakes{.privileged = &helper.operations});
    auto* control = qobject_cast<CExplorer1*>(window.BrowserWidget());
    ASSERT_NE(control, nullptr);
    // In place before OnInitDialog and show, so a load started by either is caught.
    QSignalSpy loaded(control, &QWebEngineView::loadFinished);
    ASSERT_TRUE(window.OnInitDialog());
    window.show();
    ASSERT_TRUE(loaded.wait(kLoadTimeoutMs));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(control->url().toLocalFile().toStdU16String(), installation.Wide() + u"/dashboard/html/offline.htm");
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
