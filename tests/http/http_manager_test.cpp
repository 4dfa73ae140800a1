/*
 * Runs CREZOraHttpMgr against a local HTTP server and raw socket servers. A request goes through
 * Connect, then Probe, Get or Post, and its worker thread moves the state from 0 over 2, while the
 * body is read, to 3 for success or 4 for failure. Get and Post put the body into the named file,
 * or into memory when the name is empty. Tests poll the state to its end, cut the request short
 * with Wait, or abandon the worker with Kill. Handlers note what they received in fixture fields
 * guarded by a lock, because they run on the server's threads.
 */
#include "http/http_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <thread>

#include "base/text.h"
#include "local_server.h"
#include "platform/codepage.h"
#include "platform/protect_memory.h"
#include "support/temp_folder.h"

using namespace std::chrono_literals;

namespace {

const char kDate[] = "Mon, 01 Jan 2024 00:00:00 GMT";
// The same instant as kDate, written as digits from year down to second, so the two must change
// together. Stamps compare as plain numbers: kStamp - 1 ends in 00999999, which is no calendar
// time but still counts as earlier.
constexpr DateStamp kStamp = 20240101000000;

// Polls the state until it is final; bounded by real time.
int RunToEnd(const CREZOraHttpMgr& manager, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int state = manager.GetState();
    while (state != 3 && state != 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        state = manager.GetState();
    }
    // After a timeout this is the last state seen, neither 3 nor 4, so the caller's comparison
    // fails instead of the test hanging.
    return state;
}

bool WaitForState(const CREZOraHttpMgr& manager, int wanted, std::chrono::milliseconds limit = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Only an exact match counts, so a state that passes between two polls is missed. Ask only for
    // states the request rests in, such as 2 on a body that stalls.
    while (manager.GetState() != wanted) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Wait stops the worker well within its grace time, and the request fails.
void ExpectQuickCancel(CREZOraHttpMgr& manager, const char* what)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager.Wait(3000));
    const auto latency = std::chrono::steady_clock::now() - start;
    // Wait alone would accept anything up to 3000 ms. The tighter limit shows that the blocked
    // call is broken off and does not merely run into the end of the grace time.
    EXPECT_LT(latency, 500ms);
    std::cout << "[ measure  ] cancel of a " << what << ": "
              << std::chrono::duration_cast<std::chrono::microseconds>(latency).count() << " us\n";
    EXPECT_EQ(manager.GetState(), 4);
}

HttpTarget Target(const std::string& url, DateStamp threshold = 0)
{
    HttpTarget target;
    EXPECT_TRUE(target.ParseTarget(FromUtf8(url)));
    target.notModifiedThreshold = threshold;
    return target;
}

std::string Body(const CREZOraHttpMgr& manager)
{
    const char* data = manager.GetResponseData();
    // A string must not be built from a null pointer, and the length is passed so that zero bytes
    // in a body are kept. No buffer and an empty body look the same here; tests that care check
    // the pointer itself.
    return data ? std::string(data, manager.GetResponseLength()) : std::string();
}

class HttpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& routes = server.Routes();
        routes.Get("/ok",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("BODY", "text/plain"); });
        routes.Get("/dated", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", kDate);
            res.set_content("NEWER BODY", "application/zip");
        });
        routes.Get("/undated",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("UNDATED", "text/plain"); });
        routes.Get("/baddate", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", "yesterday");
            res.set_content("BADDATE", "text/plain");
        });
        routes.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", kDate);
            res.set_content("", "text/plain");
        });
        // The address is put together when the request comes, by which time the server is running
        // and its port is known.
        routes.Get("/moved",
                   [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.Url("/ok")); });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        routes.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // Headers and a first piece at once, then nothing until released.
        routes.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // The offset counts the bytes already sent. The first call gets 0 and writes the 11
            // bytes of "first piece"; the next gets 11 and holds. Returning false then breaks the
            // answer off without a proper end.
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write("first piece", 11);
                server.Hold(20s);
                return false;
            });
        });
        routes.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            std::string body;
            for (int i = 0; i < 5000; ++i)
                body += char('a' + i % 26);
            res.set_content(body, "text/plain");
        });
        routes.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(seenLock);
            seenBody = req.body;
            seenContentType = req.get_header_value("Content-Type");
            res.set_content("echo:" + req.body, "text/plain");
        });
        routes.Get(R"(/look/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(seenLock);
            // The target is the address as sent, before the server undoes the escapes, so a test
            // can check the escaping itself.
            seenTarget = req.target;
            seenAgent = req.get_header_value("User-Agent");
            seenCacheControl = req.get_header_value("Cache-Control");
            seenExpect = req.has_header("Expect");
            res.set_content("seen", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    std::string Url(const std::string& path) const { return server.Url(path); }
    std::u16string OutputFile() const { return installation.File("data/out.tmp"); }
    std::filesystem::path OutputPath() const { return installation.Folder().Path() / "data/out.tmp"; }

    TrustingInstallation installation;
    LocalServer server;
    std::mutex seenLock;
    std::string seenBody, seenContentType, seenTarget, seenAgent, seenCacheControl;
    // Starts as true, so a test that expects false passes only if the handler really ran and found
    // no such header.
    bool seenExpect = true;
};

}  // namespace

TEST_F(HttpManagerTest, WaitOnAManagerThatNeverStartedReturnsTrue)
{
    CREZOraHttpMgr manager;
    // With no worker there is nothing to wait for, so even a grace time of 0 succeeds. Kill and
    // Close have to be harmless in this state too.
    EXPECT_TRUE(manager.Wait(0));
    EXPECT_EQ(manager.GetState(), 0);
    manager.Kill();
    manager.Close();
    EXPECT_EQ(manager.GetResponseData(), nullptr);
    EXPECT_EQ(manager.GetResponseLength(), 0u);
    EXPECT_FALSE(manager.WasReached());
}

TEST_F(HttpManagerTest, ProbeWith200IsReachedWithoutReadingTheBody)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/endless")), INTERNET_FLAG_NO_AUTO_REDIRECT));
    ASSERT_TRUE(manager.Probe());
    // The body never ends, so only a probe that does not read it can finish.
    EXPECT_EQ(RunToEnd(manager, 5s), 3);
    EXPECT_TRUE(manager.WasReached());
    EXPECT_EQ(manager.GetStatusCode(), 200u);
    EXPECT_EQ(manager.GetResponseData(), nullptr);
    EXPECT_EQ(manager.GetResponseLength(), 0u);
    manager.Close();
}

TEST_F(HttpManagerTest, RedirectsAreFollowedUnlessTheFlagSaysNo)
{
    {
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url("/moved")), INTERNET_FLAG_NO_AUTO_REDIRECT));
        ASSERT_TRUE(manager.Probe());
        // A redirect that is not followed is itself the final answer. Its 302 counts as a failure,
        // and WasReached stays false although a server did reply.
        EXPECT_EQ(RunToEnd(manager), 4);
        EXPECT_EQ(manager.GetStatusCode(), 302u);
        EXPECT_FALSE(manager.WasReached());
        manager.Close();
    }
    {
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url("/moved")), 0));
        ASSERT_TRUE(manager.Get(u""));
        EXPECT_EQ(RunToEnd(manager), 3);
        // After following, the status is that of the last answer, not the 302 on the way.
        EXPECT_EQ(manager.GetStatusCode(), 200u);
        EXPECT_EQ(Body(manager), "BODY");
        manager.Close();
    }
}

TEST_F(HttpManagerTest, NotModifiedThresholdDecidesWhetherTheBodyIsRead)
{
    struct Case {
        const char* path;
        DateStamp threshold;
        bool downloaded;
        DateStamp lastModified;
    };
    // The body is skipped only if a threshold is set and the server's date is known and not later.
    // The unknown date, -1, needs its own rule: by plain comparison it would be lower than kStamp,
    // and the download would be wrongly skipped.
    const Case cases[] = {
        {"/dated", kStamp, false, kStamp},      // equal: not newer
        {"/dated", kStamp + 1, false, kStamp},  // server older than ours
        {"/dated", kStamp - 1, true, kStamp},   // one second later on the server
        {"/undated", kStamp, true, -1},         // no date: download, report -1
        {"/baddate", kStamp, true, -1},         // unreadable date: the same
        {"/dated", 0, true, kStamp},            // no threshold: date still read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.threshold));
        // Old content makes both outcomes visible: a download replaces it, and a skipped one must
        // leave both the bytes and the write time alone.
        installation.Folder().Write("data/out.tmp", "OLD CONTENT");
        const auto before = std::filesystem::last_write_time(OutputPath());
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url(c.path), c.threshold), 0));
        ASSERT_TRUE(manager.Get(OutputFile()));
        ASSERT_EQ(RunToEnd(manager), 3);
        EXPECT_EQ(manager.GetLastModified(), c.lastModified);
        manager.Close();
        if (c.downloaded) {
            EXPECT_NE(installation.Folder().Read("data/out.tmp"), "OLD CONTENT");
        } else {
            EXPECT_EQ(installation.Folder().Read("data/out.tmp"), "OLD CONTENT");
            EXPECT_EQ(std::filesystem::last_write_time(OutputPath()), before);
        }
    }
}

TEST_F(HttpManagerTest, NotModifiedCreatesNoFile)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/dated"), kStamp), 0));
    ASSERT_TRUE(manager.Get(OutputFile()));
    ASSERT_EQ(RunToEnd(manager), 3);
    manager.Close();
    // State 3 is no proof that a file exists: a request that found nothing newer succeeds as well.
    EXPECT_FALSE(std::filesystem::exists(OutputPath()));
    EXPECT_EQ(manager.GetResponseData(), nullptr);
}

TEST_F(HttpManagerTest, EmptyBodyCreatesAnEmptyFile)
{
    // The old content shows that an empty body still empties the file, and is not passed over
    // because there is nothing to write.
    installation.Folder().Write("data/out.tmp", "OLD CONTENT");
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/empty")), 0));
    ASSERT_TRUE(manager.Get(OutputFile()));
    ASSERT_EQ(RunToEnd(manager), 3);
    manager.Close();
    ASSERT_TRUE(std::filesystem::exists(OutputPath()));
    EXPECT_EQ(std::filesystem::file_size(OutputPath()), 0u);
}

TEST_F(HttpManagerTest, EmptyBodyIntoMemoryLeavesNoBuffer)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/empty")), 0));
    ASSERT_TRUE(manager.Get(u""));
    ASSERT_EQ(RunToEnd(manager), 3);
    manager.Close();
    // Success with an empty body gives a null pointer, unlike the file case, which creates an
    // empty file. Callers must test the pointer even in state 3.
    EXPECT_EQ(manager.GetResponseData(), nullptr);
    EXPECT_EQ(manager.GetResponseLength(), 0u);
}

TEST_F(HttpManagerTest, PostIntoMemoryEndsWithTwoZeroBytesNotCounted)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/echo")), INTERNET_FLAG_NO_AUTO_REDIRECT));
    // In the code page the e with diaeresis becomes the byte EB and the euro sign the byte 80,
    // while the Chinese character has no place there and becomes a question mark. Nothing is
    // percent-escaped: the space goes out as it is.
    ASSERT_TRUE(manager.Post(u"", u"user=Zo\u00eb&pwd=a b&x=\u20ac\u4e00"));
    ASSERT_EQ(RunToEnd(manager), 3);
    manager.Close();
    // The body goes out in the ANSI code page, as form data.
    const std::string sent = "user=Zo\xEB&pwd=a b&x=\x80?";
    {
        std::lock_guard<std::mutex> guard(seenLock);
        EXPECT_EQ(seenBody, sent);
        EXPECT_EQ(seenContentType, "application/x-www-form-urlencoded");
    }
    const std::string expected = "echo:" + sent;
    ASSERT_EQ(manager.GetResponseLength(), expected.size());
    const char* data = manager.GetResponseData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, expected.size()), expected);
    // The reply is 26 bytes long, 5 for "echo:" and 21 for the body, so the two zeros lie at 26
    // and 27, outside the reported length. A reader that stops at a zero, narrow or two bytes
    // wide, therefore stays inside the buffer.
    EXPECT_EQ(data[expected.size()], '\0');
    EXPECT_EQ(data[expected.size() + 1], '\0');
}

// The blocks of wiped memory that are in use, and what each block held when
// it was given back.
class SecretBlockLog : public ISecretMemoryObserver {
public:
    // The log watches for as long as it lives. Its destructor sets the observer to null, so two
    // logs must not overlap: the first to go would silence the other.
    SecretBlockLog() { SetSecretMemoryObserverForTesting(this); }
    ~SecretBlockLog() override { SetSecretMemoryObserverForTesting(nullptr); }
    void Allocated(const void* block, size_t) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        live_.insert(block);
    }
    void Releasing(const void* block, size_t size) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Taken out because a later block may get the same address; the set is about blocks in use
        // now, not all those ever seen.
        live_.erase(block);
        // The test relies on this call coming while the bytes are still in the block. The copy is
        // what later tells which of the released blocks held the body.
        released_.emplace_back(static_cast<const char*>(block), size);
    }
    size_t Live()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return live_.size();
    }
    bool ReleasedOneHolding(std::string_view bytes)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The search goes by length and does not stop at zero bytes, which matters for two-byte
        // text, where every plain letter brings one.
        return std::any_of(released_.begin(), released_.end(),
                           [&](const std::string& block) { return block.find(bytes) != std::string::npos; });
    }

private:
    std::mutex lock_;
    std::set<const void*> live_;
    std::vector<std::string> released_;
};

// A post's body holds the password. Each copy the request makes (the job,
// the code-page text the library sends from) lives in wiped memory and is
// given back before the request is seen to end, however it ends.
TEST_F(HttpManagerTest, EveryCopyOfAPostsBodyIsWipedWhenItsRequestEnds)
{
    struct Case {
        const char* name;
        std::string path;
        bool cutShort;  // by Wait, while the server holds the answer
        int state;
    };
    const Case cases[] = {
        {"answered", "/echo", false, 3},
        {"refused", "/no-such-form", false, 4},
        {"cut short", "/held-form", true, 4},
    };
    server.Routes().Post("/held-form", [this](const httplib::Request&, httplib::Response& res) {
        server.Hold(20s);
        res.set_content("late", "text/plain");
    });
    const std::u16string body = u"user=demo%40nuvella.example&pwd=S3cret-Pa55word&x=\u00e9";
    const std::string sentBytes = ToAnsi(body);
    // A view of the body's own bytes in memory, two for each character, to be found in the job's
    // copy. It stays valid only as long as the body is neither changed nor destroyed.
    const std::string_view wideBytes(reinterpret_cast<const char*>(body.data()), body.size() * sizeof(char16_t));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url(c.path)), INTERNET_FLAG_NO_AUTO_REDIRECT));
        // Created after Connect and before Post, so it sees the blocks of this request alone.
        SecretBlockLog log;
        ASSERT_TRUE(manager.Post(u"", body));
        if (c.cutShort) {
            // State 0 lasts until an answer begins, and the held form sends none, so this can
            // return at once, even before the body has been sent.
            ASSERT_TRUE(WaitForState(manager, 0));
            ASSERT_TRUE(manager.Wait(3000));
            EXPECT_EQ(manager.GetState(), c.state);
        } else {
            EXPECT_EQ(RunToEnd(manager), c.state);
        }
        // Checked before Close, so that no block can owe its release to Close.
        EXPECT_EQ(log.Live(), 0u);
        EXPECT_TRUE(log.ReleasedOneHolding(wideBytes));
        // A request cut short may stop before its code-page text is made, so only the wide copy is
        // certain to have existed.
        if (!c.cutShort) {
            EXPECT_TRUE(log.ReleasedOneHolding(sentBytes));
        }
        manager.Close();
    }
    std::lock_guard<std::mutex> guard(seenLock);
    // Only the "/echo" handler stores a body, so this is still the one from the first case.
    EXPECT_EQ(seenBody, sentBytes);
}

TEST_F(HttpManagerTest, BodiesLongerThanOnePieceArriveWhole)
{
    // Must match the body built by the "/large" route. The pattern repeats every 26 letters, which
    // divides no power of two, so a lost or swapped piece of such a size shifts the letters and
    // shows up in the comparison.
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += char('a' + i % 26);
    {
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url("/large")), 0));
        ASSERT_TRUE(manager.Get(u""));
        ASSERT_EQ(RunToEnd(manager), 3);
        EXPECT_EQ(Body(manager), expected);
        // The body fills 0 to 4999, so the two closing zeros come right after it, even when it was
        // gathered from several pieces.
        EXPECT_EQ(manager.GetResponseData()[5000], '\0');
        EXPECT_EQ(manager.GetResponseData()[5001], '\0');
    }
    {
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(Url("/large")), 0));
        ASSERT_TRUE(manager.Get(OutputFile()));
        ASSERT_EQ(RunToEnd(manager), 3);
        manager.Close();
        EXPECT_EQ(installation.Folder().Read("data/out.tmp"), expected);
    }
}

TEST_F(HttpManagerTest, ErrorStatusesFailAndCreateNoFile)
{
    for (const char* path : {"/missing", "/broken"}) {
        SCOPED_TRACE(path);
        CREZOraHttpMgr manager;
        // These routes send no date, which with status 200 would mean a download despite the
        // threshold. The status therefore has to be judged before the file is opened.
        ASSERT_TRUE(manager.Connect(Target(Url(path), kStamp), 0));
        ASSERT_TRUE(manager.Get(OutputFile()));
        EXPECT_EQ(RunToEnd(manager), 4);
        EXPECT_EQ(manager.GetStatusCode(), std::string(path) == "/missing" ? 404u : 500u);
        EXPECT_EQ(manager.GetResponseData(), nullptr);
        manager.Close();
        EXPECT_FALSE(std::filesystem::exists(OutputPath()));
    }
}

TEST_F(HttpManagerTest, BrokenConnectionsFail)
{
    struct Case {
        const char* name;
        std::string reply;
    };
    // The end of the connection must not pass for the end of the body. The second reply promises
    // 100 bytes and sends 10; the third sends one whole chunk of 5 but never the chunk of length 0
    // that ends a chunked body.
    const Case cases[] = {
        {"dropped before any answer", ""},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten.."},
        {"truncated chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
        {"not HTTP at all", "hello there\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer raw(c.reply, false);
        ASSERT_GT(raw.Port(), 0);
        CREZOraHttpMgr manager;
        ASSERT_TRUE(manager.Connect(Target(raw.Url("/x")), 0));
        ASSERT_TRUE(manager.Get(OutputFile()));
        // Only the state is pinned down here, not what may be left of the output file.
        EXPECT_EQ(RunToEnd(manager), 4);
        manager.Close();
    }
}

TEST_F(HttpManagerTest, RefusedConnectionFails)
{
    int freePort = 0;
    {
        // The server lives just long enough to learn a usable port. Once it is gone nobody listens
        // there, and the connection is refused.
        RawServer raw("", false);
        freePort = raw.Port();
    }
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target("http://127.0.0.1:" + std::to_string(freePort) + "/x"), 0));
    ASSERT_TRUE(manager.Probe());
    EXPECT_EQ(RunToEnd(manager), 4);
    // No server answered, so the status stays 0. This tells a failed connection from an error
    // answer such as 404.
    EXPECT_EQ(manager.GetStatusCode(), 0u);
}

TEST_F(HttpManagerTest, UnusableTargetsFailToConnectAndLeaveNothingOpen)
{
    // All four pass ParseTarget, which Target checks, and are turned down by Connect: no host, a
    // port above 65535, a space in the host, and a user name before the host.
    for (const char* url : {"http://:80/x", "http://h:99999/x", "http://a b/x", "http://user@h/x"}) {
        SCOPED_TRACE(url);
        CREZOraHttpMgr manager;
        EXPECT_FALSE(manager.Connect(Target(url), 0));
        // A failed Connect leaves nothing to send on, so the start is refused and there is no
        // worker to wait for.
        EXPECT_FALSE(manager.Probe());
        EXPECT_TRUE(manager.Wait(0));
    }
}

TEST_F(HttpManagerTest, AddressesAreEscapedAndRequestsBypassCaches)
{
    CREZOraHttpMgr manager;
    HttpTarget target = Target(Url("/x"));
    // A "#" in an operator id must not cut the query short.
    target.path = u"look/a b/\u00fc?op=x y#1&platform=win";
    ASSERT_TRUE(manager.Connect(target, 0));
    ASSERT_TRUE(manager.Get(u""));
    ASSERT_EQ(RunToEnd(manager), 3);
    std::lock_guard<std::mutex> guard(seenLock);
    // The missing first slash is added, and the marks that shape the query stay as they are. The u
    // with diaeresis becomes C3 BC, its UTF-8 bytes, so addresses are encoded differently from the
    // bodies of posts, which use the ANSI code page.
    EXPECT_EQ(seenTarget, "/look/a%20b/%C3%BC?op=x%20y%231&platform=win");
    EXPECT_EQ(seenAgent, "RIZIR_HTTPMGR");
    EXPECT_EQ(seenCacheControl, "no-cache");
    EXPECT_FALSE(seenExpect);
}

TEST_F(HttpManagerTest, ASecondRequestStartsOver)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/ok")), 0));
    ASSERT_TRUE(manager.Probe());
    ASSERT_EQ(RunToEnd(manager), 3);
    ASSERT_TRUE(manager.WasReached());
    manager.Close();

    ASSERT_TRUE(manager.Connect(Target(Url("/missing")), 0));
    // Connect already clears the 200 of the first request, so an old status cannot be taken for
    // the new one while the second request runs.
    EXPECT_EQ(manager.GetStatusCode(), 0u);
    ASSERT_TRUE(manager.Probe());
    EXPECT_EQ(RunToEnd(manager), 4);
    EXPECT_FALSE(manager.WasReached());
    EXPECT_EQ(manager.GetStatusCode(), 404u);
    manager.Close();
}

TEST_F(HttpManagerTest, OnlyOneRequestAtATime)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/endless")), 0));
    ASSERT_TRUE(manager.Get(u""));
    ASSERT_TRUE(WaitForState(manager, 2));
    // The refused start must leave the running request alone, which the Wait below then finds and
    // cancels.
    EXPECT_FALSE(manager.Probe());
    EXPECT_TRUE(manager.Wait(3000));
    EXPECT_EQ(manager.GetState(), 4);
    // The cancel mark does not outlive its request.
    ASSERT_TRUE(manager.Connect(Target(Url("/ok")), 0));
    ASSERT_TRUE(manager.Get(u""));
    EXPECT_EQ(RunToEnd(manager), 3);
    EXPECT_EQ(Body(manager), "BODY");
}

TEST_F(HttpManagerTest, WaitCutsABlockedReadShort)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/endless")), 0));
    ASSERT_TRUE(manager.Get(OutputFile()));
    // State 2 is reached once the answer has begun. The body stalls after its first piece, so the
    // next read has nothing to return.
    ASSERT_TRUE(WaitForState(manager, 2));
    std::this_thread::sleep_for(50ms);  // let the worker block in its read
    ExpectQuickCancel(manager, "blocked read");
    manager.Close();
}

TEST_F(HttpManagerTest, WaitCutsABlockedSendShort)
{
    RawServer silent("", true);  // accepts, never answers
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(silent.Url("/x")), INTERNET_FLAG_NO_AUTO_REDIRECT));
    ASSERT_TRUE(manager.Probe());
    const auto waitStart = std::chrono::steady_clock::now();
    // An accepted connection shows that the worker has got as far as the server. The further 50 ms
    // give it time to send and to block waiting for the answer.
    while (silent.Connections() == 0 && std::chrono::steady_clock::now() - waitStart < 5s)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(manager.GetState(), 0);
    ExpectQuickCancel(manager, "blocked send");
}

TEST_F(HttpManagerTest, DestroyingAManagerStopsItsRequest)
{
    RawServer silent("", true);
    auto manager = std::make_unique<CREZOraHttpMgr>();
    ASSERT_TRUE(manager->Connect(Target(silent.Url("/x")), 0));
    ASSERT_TRUE(manager->Get(OutputFile()));
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to stop the worker by itself, without Wait or Close. The limit on its
    // time shows that it does not sit out the silent server.
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(HttpManagerTest, AnAbandonedWorkerNeverTouchesTheManager)
{
    // A worker held where no cancel can reach it stands for one that will
    // not stop.
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    HttpWorkerHooks hooks;
    // The worker stops here before it looks at the cancel mark, so the 20 ms of grace below run
    // out and Wait returns false.
    hooks.atStart = [released] { released.wait(); };
    hooks.atEnd = [ended] { ended->set_value(); };
    SetHttpWorkerHooksForTesting(hooks);
    auto manager = std::make_unique<CREZOraHttpMgr>();
    ASSERT_TRUE(manager->Connect(Target(Url("/ok")), 0));
    ASSERT_TRUE(manager->Get(OutputFile()));
    SetHttpWorkerHooksForTesting({});

    EXPECT_FALSE(manager->Wait(20));
    manager->Kill();
    EXPECT_EQ(manager->GetState(), 0);
    EXPECT_TRUE(manager->Wait(0)) << "no worker after Kill";
    manager->Close();
    // The worker is still alive at this point, so whatever it uses from here on must belong to it
    // and not to the manager.
    manager.reset();

    release->set_value();
    // The file is looked for only after the worker has ended; any earlier, its absence would prove
    // nothing.
    ASSERT_EQ(ended->get_future().wait_for(5s), std::future_status::ready);
    // It saw the cancel mark and gave up before sending anything.
    EXPECT_FALSE(std::filesystem::exists(OutputPath()));
}

TEST_F(HttpManagerTest, KillKeepsTheStateAsLastSeen)
{
    CREZOraHttpMgr manager;
    ASSERT_TRUE(manager.Connect(Target(Url("/endless")), 0));
    ASSERT_TRUE(manager.Get(u""));
    ASSERT_TRUE(WaitForState(manager, 2));
    manager.Kill();
    // Kill freezes the state, and Close does not reset it. A state of 2 afterwards does not mean
    // that a request is running.
    EXPECT_EQ(manager.GetState(), 2);
    // The first piece had been sent, but the start of an unfinished body is not handed out.
    EXPECT_EQ(manager.GetResponseData(), nullptr);
    manager.Close();
    EXPECT_EQ(manager.GetState(), 2);
}
