// Certificates and host names are always checked; the test authority is
// trusted only through the installation's "caBundle" setting.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "http/http_manager.h"
#include "local_server.h"

using namespace std::chrono_literals;

namespace {

int RunToEnd(const CREZOraHttpMgr& manager)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int state = manager.GetState();
    while (state != 3 && state != 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        state = manager.GetState();
    }
    // When the time is up the state is neither 3 nor 4, so a request that hangs fails the test.
    return state;
}

int Fetch(const std::string& url, std::string* body = nullptr)
{
    HttpTarget target;
    EXPECT_TRUE(target.ParseTarget(FromUtf8(url)));
    CREZOraHttpMgr manager;
    // -1 stands for a request that could not be started, apart from 3 and 4. A certificate that is
    // turned down gives 4, since it fails only once the worker runs.
    if (!manager.Connect(target, 0) || !manager.Post(u"", u"platform=win"))
        return -1;
    const int state = RunToEnd(manager);
    // Without response data the caller's string keeps its old content, so a string used twice may
    // still hold the earlier answer.
    if (body && manager.GetResponseData())
        *body = std::string(manager.GetResponseData(), manager.GetResponseLength());
    manager.Close();
    return state;
}

void AddRoutes(LocalServer& server, int plainPort)
{
    server.Routes().Post("/eqa/report/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("Welcome " + req.body, "text/plain");
    });
    server.Routes().Post("/down", [plainPort](const httplib::Request&, httplib::Response& res) {
        // Status 307 keeps the method and the body. That matters because the report route takes
        // only posts and would not answer a redirect that turned into a get.
        res.status = 307;
        res.set_header("Location", "http://127.0.0.1:" + std::to_string(plainPort) + "/eqa/report/");
    });
    server.Routes().Post("/across", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        // Without scheme and host the redirect stays on the same https server.
        res.set_header("Location", "/eqa/report/");
    });
}

}  // namespace

TEST(Https, TrustedServerAnswers)
{
    TrustingInstallation installation;
    LocalServer server(Certificates().serverCert, Certificates().serverKey);
    // Port 1 is a filler: only "/down" uses the number, and this test never asks for it.
    AddRoutes(server, 1);
    ASSERT_TRUE(server.Start());
    std::string body;
    EXPECT_EQ(Fetch(server.Url("/eqa/report/?ver=1.0&client=VUVURE-1.0.0-en", "localhost"), &body), 3);
    EXPECT_EQ(body, "Welcome platform=win");
    // The host in the address is what gets checked, so the server's certificate has to cover the
    // IP address as well as "localhost".
    EXPECT_EQ(Fetch(server.Url("/eqa/report/", "127.0.0.1")), 3);
    // Redirects within https are followed.
    EXPECT_EQ(Fetch(server.Url("/across", "localhost"), &body), 3);
}

TEST(Https, UntrustedOrWrongCertificatesFail)
{
    struct Case {
        const char* name;
        bool trustTestCa;
        std::string cert, key;
    };
    // Each case spoils one thing and leaves the rest in order, so a failure points to one check:
    // the authority, the host name or the signature.
    const Case cases[] = {
        {"authority not trusted", false, Certificates().serverCert, Certificates().serverKey},
        {"certificate for another host", true, Certificates().wrongHostCert, Certificates().wrongHostKey},
        {"self-signed", true, Certificates().selfSignedCert, Certificates().selfSignedKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrustingInstallation installation(c.trustTestCa);
        LocalServer server(c.cert, c.key);
        AddRoutes(server, 1);
        ASSERT_TRUE(server.Start());
        EXPECT_EQ(Fetch(server.Url("/eqa/report/", "localhost")), 4);
    }
}

TEST(Https, ARelativeCaBundleLiesInTheProgramFolder)
{
    // Started without trust, so only the setting written below can make the fetch succeed; the
    // same server gives state 4 without it.
    TrustingInstallation installation(false);
    std::filesystem::create_directories(installation.Folder().Path() / "certs");
    std::filesystem::copy_file(Certificates().caFile, installation.Folder().Path() / "certs/ca.pem",
                               std::filesystem::copy_options::overwrite_existing);
    installation.Folder().Write("settings.ini", "caBundle = certs/ca.pem\n");
    LocalServer server(Certificates().serverCert, Certificates().serverKey);
    AddRoutes(server, 1);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(Fetch(server.Url("/eqa/report/", "localhost")), 3);
}

TEST(Https, ASecureRequestIsNeverRedirectedToPlainHttp)
{
    TrustingInstallation installation;
    LocalServer plain;
    // This server would gladly answer, so following the redirect would end in state 3. State 4
    // thus shows that the step to plain http was refused.
    plain.Routes().Post("/eqa/report/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("leaked", "text/plain");
    });
    ASSERT_TRUE(plain.Start());
    LocalServer server(Certificates().serverCert, Certificates().serverKey);
    // The port is copied into the route, so the plain server has to be started first.
    AddRoutes(server, plain.Port());
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(Fetch(server.Url("/down", "localhost")), 4);
}
