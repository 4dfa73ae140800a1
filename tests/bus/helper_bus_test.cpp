// The root helper as the window program meets it: the real helper program
// on a private system bus, started by the bus on the first call or run as
// another user, polkit played by python-dbusmock's polkitd, the service
// simulator behind the log-ins and the simulated wireless network behind the
// secure network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "bus/helper_client.h"
#include "bus/helper_names.h"
#include "credentials/credential_store.h"
#include "helper/helper_service.h"
#include "platform/wlan/interface_guid.h"
#include "support/child_process.h"
#include "support/private_system_bus.h"
#include "support/provisioning_installation.h"
#include "support/session_installation.h"
#include "support/simulated_wlan.h"
#include "support/wait_for.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Found nowhere else in a reply, a request log or a page.
constexpr char kPassword[] = "Pw-7f3c9a-unique";
// The client takes UTF-16; the raw calls further down spell the same address as narrow text.
const std::u16string kBssid = u"00:1A:2B:3C:4D:5E";

struct VariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

// A call as any caller may send it, with the reply or the error as text.
struct RawAnswer {
    bool replied = false;
    std::string text;
};

// Goes around CHelperClient, so a test can send wrong types or unknown methods and see the exact
// D-Bus error name. It blocks for up to 20 seconds, and a floating parameters value is consumed by
// the call.
RawAnswer RawCall(const char* method, GVariant* parameters)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    // GLib's shared bus connection ends the process by default when it closes. The tests shut
    // their private bus down again and again, so that has to be turned off.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kHelperBusName, kHelperObjectPath, kHelperInterface, method,
                                                  parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
    RawAnswer answer;
    if (reply) {
        // The whole reply tuple is printed, so a lone boolean reads "(false,)", which the
        // stalled-download test compares literally.
        gchar* printed = g_variant_print(reply, TRUE);
        answer = {true, printed};
        g_free(printed);
        g_variant_unref(reply);
    } else {
        // Null when the error arose locally, a timeout for instance, and then the message stands
        // in for the name.
        gchar* name = g_dbus_error_get_remote_error(error);
        answer = {false, name ? name : error->message};
        g_free(name);
        g_error_free(error);
    }
    g_object_unref(bus);
    return answer;
}

GVariant* Bytes(std::size_t count)
{
    // The array copies the bytes, so the local string may go out of scope. The result is a
    // floating reference that the "@ay" of the enclosing g_variant_new takes over; a count of 0
    // gives an empty array.
    const std::string bytes(count, 'x');
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

// The process that owns the helper's name; 0 when none does.
guint32 HelperPid()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // The question goes to the bus daemon, not to the helper. Polling it neither starts the helper
    // nor keeps an idle one awake, which the idle test depends on. With no owner the call fails,
    // reply is null and the pid stays 0.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", kHelperBusName), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 pid = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return pid;
}

// The threads of a process; 0 when it cannot be read.
int ThreadsOf(guint32 pid)
{
    // The kernel writes a line such as "Threads:" followed by a tab and the number. Eight
    // characters are cut off, and stoi skips the tab.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    return 0;
}

// Calls sent without waiting, each caller a connection of its own, their
// answers (the reply's type or the error's name) counted as they come.
class CallFlood {
public:
    // GDBus delivers a call's answer to the context that was the thread's default when the call
    // was sent. Pushing a private one means answers are handled only when this class iterates it,
    // on the thread that made the flood, so the counters need no lock. The flood has to be
    // destroyed on that same thread.
    CallFlood() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~CallFlood()
    {
        // The callbacks hold a pointer to this object, so the connections are closed and the
        // context drained in the destructor's body, while the counters still exist.
        for (GDBusConnection* caller : callers_) {
            g_dbus_connection_close_sync(caller, nullptr, nullptr);
            g_object_unref(caller);
        }
        // Answers still on their way land in a context nobody reads.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    // Pending calls point at this object and it owns its context and connections, so a copy could
    // not work.
    CallFlood(const CallFlood&) = delete;
    CallFlood& operator=(const CallFlood&) = delete;

    // The shared connection of g_bus_get_sync would make every call come from one caller.
    // Connections opened by address have bus names of their own, which is what a limit per caller
    // tells apart. The result compares the total held, so it is true only when starting from none.
    bool AddCallers(int count)
    {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        for (int i = 0; address && i < count; ++i) {
            GDBusConnection* caller = g_dbus_connection_new_for_address_sync(
                address,
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            // Callers opened before a failure stay in the list, for the destructor to close; the
            // size comparison then reports the shortfall.
            if (!caller)
                break;
            g_dbus_connection_set_exit_on_close(caller, FALSE);
            callers_.push_back(caller);
        }
        g_free(address);
        return callers_.size() == std::size_t(count);
    }
    // Sends the call from every caller, each the given number of times.
    void Send(const char* method, int perCaller)
    {
        for (GDBusConnection* caller : callers_)
            for (int i = 0; i < perCaller; ++i) {
                // Counted before the call goes out, so AllAnswered() cannot hold while one is
                // still outstanding.
                ++sent_;
                g_dbus_connection_call(caller, kHelperBusName, kHelperObjectPath, kHelperInterface, method, nullptr,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &CallFlood::OnAnswer, this);
            }
    }
    // Takes the answers that have come.
    void Dispatch()
    {
        // FALSE keeps the iteration from blocking: the loop ends once nothing is ready, so it can
        // be polled from inside a wait.
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }
    // Also true before anything was sent, 0 being equal to 0, so it means something only after
    // Send().
    bool AllAnswered() const { return answered_ == sent_; }
    const std::map<std::string, int>& Answers() const { return answers_; }

private:
    // Runs once per call, whatever the result. Replies, remote errors and local timeouts all raise
    // answered_, so a lost call cannot keep a waiting test going past the call's own time limit.
    static void OnAnswer(GObject* source, GAsyncResult* result, gpointer self)
    {
        auto* flood = static_cast<CallFlood*>(self);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        std::string answer = "reply";
        if (reply) {
            g_variant_unref(reply);
        } else {
            gchar* name = g_dbus_error_get_remote_error(error);
            answer = name ? name : error->message;
            g_free(name);
            g_error_free(error);
        }
        ++flood->answers_[answer];
        ++flood->answered_;
    }

    GMainContext* context_;
    std::vector<GDBusConnection*> callers_;
    int sent_ = 0;
    int answered_ = 0;
    std::map<std::string, int> answers_;
};

// A test calls Build first and starts the bus after it, since Build sets the helper's path and
// writes the settings and files the helper works with. Extra files or settings belong between the
// two steps.
class HelperBusTest : public ::testing::Test {
protected:
    // The installation with the helper beside the program; extra lines go
    // into settings.ini.
    void Build(const std::string& extraSettings = "")
    {
        SessionSetup setup;
        setup.password = kPassword;
        std::string error;
        ASSERT_TRUE(parts.Build(setup, error)) << error;
        helper = Installation() / "nuvella-connect-helper";
        // Throws if the target is already there, so a test that builds more than once has to clear
        // the parts in between.
        fs::copy_file(NVX_HELPER, helper);
        // The simulator's authority lies beside the installation, where a
        // helper of another user can read it.
        fs::copy_file(parts.simulator.CaFile(), Installation() / "ca.pem");
        parts.installation->Write("profile.xml", ShippedProfileTemplate());
        // The simulator's ports are asked for here, once it runs. The host is written as
        // localhost, and the refusal tests rely on that exact name. Each extra setting brings its
        // own line break.
        parts.installation->Write(
            "settings.ini", "machineStore=" + (Installation() / "machine-store").string() +
                                "\ncaBundle=" + (Installation() / "ca.pem").string() +
                                "\nusageReportServer=localhost:" + std::to_string(parts.simulator.HttpsPort()) + "\n" +
                                extraSettings);
    }
    // The bus starts the helper as the test's own user.
    void StartBusWithActivation() { bus = std::make_unique<PrivateSystemBus>(helper.string()); }

    fs::path Installation() const { return parts.installation->Path(); }
    std::string Requests() { return parts.simulator.Requests(); }
    std::u16string LinkTemplate(const std::string& address) const
    {
        return FromUtf8(address + "|user=<%USER%>&pwd=<%PWD%>&apmac=<%APMAC%>");
    }
    bool ProfileInstalled()
    {
        // Reads the simulator's state directly rather than asking the helper, so a wrong answer
        // from the helper cannot hide a missing or leftover profile. It looks at the first
        // interface; none at all counts as not installed.
        const auto interfaces = ReadSimulatedWlanState(Installation());
        return !interfaces.empty() && !interfaces[0].profiles.empty();
    }
    void TearDown() override
    {
        // Torn down from the user inwards: the client, then the bus with the helper it started,
        // then the installation and simulators that helper works with.
        client.reset();
        bus.reset();
        parts.Clear();
    }

    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    fs::path helper;
    std::unique_ptr<PrivateSystemBus> bus;
    std::unique_ptr<CHelperClient> client = std::make_unique<CHelperClient>();
    const InterfaceGuid wlan0 = InterfaceGuidFromName("wlan0");
    // Stays false, so no log-in is told to stop early.
    const StopFlag keepGoing{false};
};

TEST_F(HelperBusTest, EveryOperationWorksForACallerOfItsOwnUser)
{
    Build();
    StartBusWithActivation();

    // The steps build on each other: the info page is written into the dashboard installed here,
    // and removing the secure network comes last because it takes the stored credentials with it.
    EXPECT_EQ(client->InstallDashboard(), HelperReply::Done);
    EXPECT_TRUE(fs::exists(Installation() / "dashboard/html/offline.htm"));
    EXPECT_TRUE(client->UpdateDashboard());
    std::string localIp;
    ASSERT_TRUE(client->WriteInfoPage({u"Davidudi", kBssid}, localIp));
    EXPECT_FALSE(localIp.empty());
    // The address returned to the caller has to be the one written into the page.
    EXPECT_THAT(parts.installation->Read("dashboard/html/info.htm"), HasSubstr("SSID Davidudi IP " + localIp));

    std::u16string user;
    ASSERT_TRUE(client->GetStoredUser(user));
    EXPECT_EQ(user, FromUtf8(kSessionUser));
    const LoginAnswer login = client->LogIn(kBssid, keepGoing);
    EXPECT_EQ(login.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login.token, FromUtf8(kSessionToken));
    const LoginAnswer link = client->LinkLogIn(LinkTemplate(parts.simulator.HttpsUrl("/sso/link")), kBssid, keepGoing);
    EXPECT_EQ(link.outcome, LoginOutcome::Accepted);
    EXPECT_THAT(ToUtf8(link.redirect), HasSubstr("/portal/"));

    EXPECT_GT(client->UpdateHotspotList(), 0);
    EXPECT_TRUE(fs::exists(Installation() / "data/hotspots1.csv"));
    EXPECT_TRUE(client->SaveConfig());
    EXPECT_TRUE(fs::exists(Installation() / "data/config1.xml"));

    EXPECT_EQ(client->ProvisionSecureNetwork(wlan0, u"bob@nuvella.net", u"new-secret"), HelperReply::Done);
    EXPECT_TRUE(ProfileInstalled());
    EXPECT_EQ(client->RemoveSecureNetwork(), HelperReply::Done);
    EXPECT_FALSE(ProfileInstalled());
    // False now, because the removal deleted the stored user along with the profile.
    EXPECT_FALSE(client->GetStoredUser(user));
    // No log-in left its answer file behind.
    for (const auto& entry : fs::directory_iterator(Installation() / "data"))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("sso-")));
}

TEST_F(HelperBusTest, NoReplyEverHoldsTheStoredPassword)
{
    Build();
    StartBusWithActivation();
    const std::string link = parts.simulator.HttpsUrl("/sso/link") + "|user=<%USER%>&pwd=<%PWD%>&apmac=<%APMAC%>";
    struct Call {
        const char* method;
        // Built only when its turn comes, since the call consumes the floating value it is given.
        std::function<GVariant*()> parameters;
    };
    // The order matters: the log-ins need the stored credentials, and RemoveSecureNetwork, which
    // deletes them, comes last.
    const Call calls[] = {
        {"InstallDashboard", [] { return nullptr; }},
        {"UpdateDashboard", [] { return nullptr; }},
        {"SaveConfig", [] { return nullptr; }},
        {"UpdateHotspotList", [] { return nullptr; }},
        {"WriteInfoPage", [] { return g_variant_new("(@ay)", Bytes(8)); }},
        {"GetStoredUser", [] { return nullptr; }},
        {"LogIn", [] { return g_variant_new("(s)", "00:1A:2B:3C:4D:5E"); }},
        {"LinkLogIn", [&] { return g_variant_new("(ss)", link.c_str(), "00:1A:2B:3C:4D:5E"); }},
        // A user of a realm whose name carries the password, encoded.
        {"ProvisionSecureNetwork",
         [&] {
             // The interface travels as the raw bytes of its GUID, followed by the user and the
             // password as strings. This call hands the password in itself, so a reply that echoed
             // its arguments would be caught.
             return g_variant_new("(@ayss)",
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, wlan0.data(), wlan0.size(), 1),
                                  kSessionUser, kPassword);
         }},
        {"RemoveSecureNetwork", [] { return nullptr; }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.method);
        const RawAnswer answer = RawCall(call.method, call.parameters());
        // A real reply is demanded, because the absence of the password from an error text would
        // prove little.
        EXPECT_TRUE(answer.replied) << answer.text;
        EXPECT_THAT(answer.text, Not(HasSubstr(kPassword)));
    }
}

TEST_F(HelperBusTest, ALinkToAnotherHostOrOverHttpIsRefusedWithNothingSent)
{
    Build();
    StartBusWithActivation();
    const std::string port = std::to_string(parts.simulator.HttpsPort());
    const std::string cases[] = {
        parts.simulator.HttpUrl("/sso/link"),
        // The configured host is "localhost": the same server by another name is not it.
        "https://127.0.0.1:" + port + "/sso/link",
        "https://evil.example:" + port + "/sso/link",
        "ftp://localhost:" + port + "/sso/link",
    };
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        // Clears the request log, so that what is read below belongs to this case alone.
        ASSERT_TRUE(parts.simulator.Reset());
        const LoginAnswer answer = client->LinkLogIn(LinkTemplate(address), kBssid, keepGoing);
        EXPECT_EQ(answer.outcome, LoginOutcome::NotLoginLink);
        EXPECT_THAT(Requests(), Not(HasSubstr("/sso/")));
    }
    // A link without its "|" is no template at all.
    EXPECT_EQ(client->LinkLogIn(FromUtf8(parts.simulator.HttpsUrl("/sso/link")), kBssid, keepGoing).outcome,
              LoginOutcome::NotLoginLink);
    EXPECT_THAT(Requests(), Not(HasSubstr("/sso/")));
}

TEST_F(HelperBusTest, PlainHttpSingleSignOnPackageAndListAreRefusedWithNothingSent)
{
    Build();
    // Done before the bus starts, so the helper is launched with these settings already in place.
    parts.ConfigureOverPlainHttp();
    StartBusWithActivation();

    // As the window shows them: 117 for the log-in, nothing for the
    // dashboard, 115 for the list.
    EXPECT_EQ(client->LogIn(kBssid, keepGoing).outcome, LoginOutcome::NotStarted);
    EXPECT_FALSE(client->UpdateDashboard());
    EXPECT_EQ(client->UpdateHotspotList(), -1);
    // The log is empty as a whole: the refusal comes before any request, not after a first one.
    EXPECT_EQ(Requests(), "");
    EXPECT_FALSE(fs::exists(Installation() / "data/dblocal.zip"));
    // A hyphen marks the private files a download writes to, as in the stalled-download test.
    for (const auto& entry : fs::directory_iterator(Installation() / "data"))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("-"))) << "a private download was left";
}

TEST_F(HelperBusTest, OversizedAndMalformedArgumentsGetErrorsAndTheHelperGoesOn)
{
    Build();
    StartBusWithActivation();
    const std::string longLink(8193, 'a');
    const std::string longMac(65, '0');
    const std::string longPassword(257, 'p');
    struct Case {
        const char* what;
        const char* method;
        std::function<GVariant*()> parameters;
        const char* error;
    };
    // A value of the right type that is empty or of a wrong length gets the helper's own error; a
    // wrong signature or an unknown method gets the standard D-Bus one. Each case spoils a single
    // thing: the long password comes with a 16-byte interface and a proper user name, so nothing
    // else can explain the refusal.
    const Case cases[] = {
        {"network name of 33 bytes", "WriteInfoPage", [] { return g_variant_new("(@ay)", Bytes(33)); },
         kHelperInvalidArguments},
        {"empty network name", "WriteInfoPage", [] { return g_variant_new("(@ay)", Bytes(0)); },
         kHelperInvalidArguments},
        {"a text where bytes belong", "WriteInfoPage", [] { return g_variant_new("(s)", "Davidudi"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"link of 8193 characters", "LinkLogIn", [&] { return g_variant_new("(ss)", longLink.c_str(), ""); },
         kHelperInvalidArguments},
        {"access point of 65 characters", "LogIn", [&] { return g_variant_new("(s)", longMac.c_str()); },
         kHelperInvalidArguments},
        {"interface of 15 bytes", "ProvisionSecureNetwork",
         [] { return g_variant_new("(@ayss)", Bytes(15), "bob@nuvella.net", "pw"); }, kHelperInvalidArguments},
        {"empty user name", "ProvisionSecureNetwork", [] { return g_variant_new("(@ayss)", Bytes(16), "", "pw"); },
         kHelperInvalidArguments},
        {"password of 257 characters", "ProvisionSecureNetwork",
         [&] { return g_variant_new("(@ayss)", Bytes(16), "bob@nuvella.net", longPassword.c_str()); },
         kHelperInvalidArguments},
        {"arguments to a method that takes none", "SaveConfig", [] { return g_variant_new("(s)", "/etc/passwd"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"no such method", "WriteFile", [] { return g_variant_new("(s)", "/etc/passwd"); },
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RawAnswer answer = RawCall(c.method, c.parameters());
        EXPECT_FALSE(answer.replied);
        EXPECT_EQ(answer.text, c.error);
    }
    // None of the refused calls had an effect: no profile was installed and no dashboard folder
    // appeared.
    EXPECT_FALSE(ProfileInstalled());
    EXPECT_FALSE(fs::exists(Installation() / "dashboard"));
    std::u16string user;
    EXPECT_TRUE(client->GetStoredUser(user)) << "the helper answers after them all";
}

TEST_F(HelperBusTest, ALogInAnswersWhileADownloadIsStalled)
{
    struct Case {
        const char* method;
        const char* endpoint;
        const char* reply;
    };
    // The same failure looks different to the caller: the list update ends in an error, while the
    // dashboard update replies normally with false.
    const Case cases[] = {
        {"UpdateHotspotList", "hotspots", kHelperNetworkFailure},
        {"UpdateDashboard", "dashboard", "(false,)"},
    };
    // Watches the folder for a name with a hyphen, the sign that a download has begun and, later,
    // that it cleaned up.
    const auto downloading = [this] {
        for (const auto& entry : fs::directory_iterator(Installation() / "data"))
            if (entry.path().filename().string().find('-') != std::string::npos)
                return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // An idle time far shorter than the stall: work in the helper
        // keeps it from ending.
        Build("helperIdleTime=100\n");
        StartBusWithActivation();
        ASSERT_TRUE(parts.simulator.Set(c.endpoint, "delay=60000"));
        RawAnswer download;
        // RawCall blocks, so it gets a thread of its own. The jthread is declared after download
        // and joins when destroyed, so even an early return from the test cannot leave it writing
        // to a dead variable.
        std::jthread stalled([&] { download = RawCall(c.method, nullptr); });
        // The download's private file is made just before the request.
        ASSERT_TRUE(WaitFor(downloading));
        std::this_thread::sleep_for(200ms);

        // Taken before the log-in, because a helper that had ended would be started again by the
        // next call and answer as if nothing had happened. Only the unchanged pid rules that out.
        const guint32 helperPid = HelperPid();
        const auto start = std::chrono::steady_clock::now();
        const LoginAnswer login = client->LogIn(kBssid, keepGoing);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(HelperPid(), helperPid) << "the helper ended while a download ran";
        EXPECT_EQ(login.outcome, LoginOutcome::Accepted);
        // A post to a portal on loopback takes milliseconds; the stalled
        // download would hold it for its whole budget of about 31 s.
        EXPECT_LT(took, 5s);

        // The download fails once its server is gone, and leaves no file.
        parts.simulator.Stop();
        // The answer is written by the other thread, so it may be read only after the join.
        stalled.join();
        EXPECT_EQ(download.text, c.reply);
        EXPECT_FALSE(downloading()) << "a private file was left";
        // Undone by hand, in TearDown's order, because the next case builds everything anew within
        // the same test. The fresh client replaces the one released here.
        client.reset();
        bus.reset();
        parts.Clear();
        client = std::make_unique<CHelperClient>();
    }
}

TEST_F(HelperBusTest, TheHelperEndsWhenIdleAndTheNextCallStartsItAgain)
{
    Build("helperIdleTime=100\n");
    StartBusWithActivation();
    std::u16string user;
    ASSERT_TRUE(client->GetStoredUser(user));
    const guint32 first = HelperPid();
    ASSERT_NE(first, 0u);
    // No call is made to the helper while waiting, as that would start its idle time over.
    ASSERT_TRUE(WaitFor([] { return HelperPid() == 0; })) << "the helper did not end";
    ASSERT_TRUE(client->GetStoredUser(user));
    const guint32 second = HelperPid();
    EXPECT_NE(second, 0u);
    // A different pid shows that a new process answered, not the first one coming back to its
    // name.
    EXPECT_NE(second, first);
}

TEST_F(HelperBusTest, AStartingHelperSweepsTheAnswerFilesAStoppedOneLeft)
{
    Build();
    // Written before the bus starts, so both files are there when the helper comes up.
    parts.installation->Write("data/sso-Ab12Cd.tmp", "<answer/>");
    parts.installation->Write("data/keep.tmp", "not an answer file");
    StartBusWithActivation();
    std::u16string user;
    ASSERT_TRUE(client->GetStoredUser(user));
    // Polled, since the sweep need not be finished when the first call is answered.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(Installation() / "data/sso-Ab12Cd.tmp"); }));
    // Checked once the other file is gone, so this one was spared by its name and not merely not
    // reached yet.
    EXPECT_TRUE(fs::exists(Installation() / "data/keep.tmp"));
}

// The helper runs as another user than the test, which is then a caller
// that crosses a privilege boundary: polkit decides.
class HelperOfAnotherUserTest : public HelperBusTest {
protected:
    void SetUp() override
    {
        // Skipping in SetUp leaves out the test's body, but TearDown still runs and has to cope
        // with nothing having been started.
        if (::geteuid() != 0)
            GTEST_SKIP() << "running the helper as another user needs root";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || !fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "no user nobody or no setpriv";
        // getpwnam returns storage that a later lookup may overwrite, so the ids are copied out.
        helperUid = nobody->pw_uid;
        helperGid = nobody->pw_gid;
    }
    // The helper owns the installation as root owns the real one.
    void StartHelperAsAnotherUser(const std::vector<std::string>& allowed,
                                  const std::string& polkitTemplate = "polkitd")
    {
        // The iterator visits what lies below the folder but not the folder itself, which is why a
        // separate chown follows. lchown changes a symbolic link rather than its target. Files
        // written after this point would not belong to the helper's user.
        for (const auto& entry : fs::recursive_directory_iterator(Installation()))
            ASSERT_EQ(::lchown(entry.path().c_str(), helperUid, helperGid), 0);
        ASSERT_EQ(::chown(Installation().c_str(), helperUid, helperGid), 0);
        // The temporary folder above it must let the helper through.
        fs::permissions(Installation().parent_path(), fs::perms::others_exec, fs::perm_options::add);
        // Started without a helper to activate, since the bus would run it as the test's own user.
        // The helper is launched by hand further down, once polkit and its allowed actions are in
        // place.
        bus = std::make_unique<PrivateSystemBus>();
        polkit = std::make_unique<PolkitPeer>(*bus, polkitTemplate);
        ASSERT_TRUE(polkit->Start());
        polkit->SetAllowed(allowed);
        // Besides the user and group ids, the supplementary groups are cleared, or the helper
        // would keep those of root.
        ASSERT_TRUE(process.Start({"/usr/bin/setpriv", "--reuid=" + std::to_string(helperUid),
                                   "--regid=" + std::to_string(helperGid), "--clear-groups", helper.string()}));
        // With no activation, a call sent before the helper owns its name would fail instead of
        // waiting for it.
        ASSERT_TRUE(WaitFor([] { return HelperPid() != 0; })) << "the helper did not take its name";
    }
    void TearDown() override
    {
        client.reset();
        process.Stop();
        polkit.reset();
        HelperBusTest::TearDown();
    }

    uid_t helperUid = 0;
    gid_t helperGid = 0;
    std::unique_ptr<PolkitPeer> polkit;
    ChildProcess process;
};

// The administrator's dialog closed without an answer is told apart from a
// refusal, so that the wizard need not blame the adapter.
TEST_F(HelperOfAnotherUserTest, AClosedAdministratorDialogIsToldApartFromARefusal)
{
    Build();
    StartHelperAsAnotherUser({kContentAction}, NVX_POLKITD_DISMISSING);
    client = std::make_unique<CHelperClient>();
    EXPECT_EQ(client->ProvisionSecureNetwork(wlan0, u"bob@nuvella.net", u"new-secret"),
              HelperReply::AuthorizationCancelled);
    EXPECT_FALSE(ProfileInstalled());
    EXPECT_EQ(client->RemoveSecureNetwork(), HelperReply::AuthorizationCancelled);
    std::u16string storedUser, storedPassword;
    // Read in the test's own process, not through the helper: the cancelled removal left the
    // credentials in place.
    EXPECT_TRUE(LoadCredentials(storedUser, storedPassword));
    // A log-in asks nobody: it is refused as ever.
    EXPECT_EQ(RawCall("GetStoredUser", nullptr).text, kHelperNotAuthorized);
    // The allowed action still works, so the cancelled answers above come from the authorization
    // and not from a helper out of reach.
    EXPECT_EQ(client->InstallDashboard(), HelperReply::Done);
}

TEST_F(HelperOfAnotherUserTest, AFloodOfRefusedCallsHoldsFewThreadsAndOthersAreAnsweredAtOnce)
{
    Build();
    StartHelperAsAnotherUser({kLoginAction});
    client = std::make_unique<CHelperClient>();
    const guint32 pid = HelperPid();
    std::u16string user;
    // One answered call first, so the thread count taken next is that of a helper already at work.
    // The count only explains a failure; it is not part of the check.
    ASSERT_TRUE(client->GetStoredUser(user));
    const int threadsBefore = ThreadsOf(pid);

    // 640 calls polkit refuses, from 40 callers of 16 calls each (twice
    // what one caller may have in the helper): content, which polkit
    // answers at once, and the secure network, which may ask for a password.
    CallFlood flood;
    ASSERT_TRUE(flood.AddCallers(40));
    flood.Send("InstallDashboard", int(kHelperCallsPerCaller));
    flood.Send("RemoveSecureNetwork", int(kHelperCallsPerCaller));

    // An allowed call during the flood.
    RawAnswer allowedAnswer;
    std::chrono::steady_clock::duration allowedTook{};
    // A thread of its own, because the call blocks while this thread has to go on dispatching the
    // flood's answers.
    std::thread allowed([&] {
        const auto start = std::chrono::steady_clock::now();
        allowedAnswer = RawCall("GetStoredUser", nullptr);
        allowedTook = std::chrono::steady_clock::now() - start;
    });
    int mostThreads = 0;
    // The condition does the work as well: each poll takes in answers and samples the thread
    // count, so the maximum is the highest seen between polls.
    ASSERT_TRUE(WaitFor([&] {
        flood.Dispatch();
        mostThreads = std::max(mostThreads, ThreadsOf(pid));
        return flood.AllAnswered();
    }));
    // Joined before the answer and its time are read, as the other thread writes both.
    allowed.join();

    EXPECT_TRUE(allowedAnswer.replied) << allowedAnswer.text;
    EXPECT_THAT(allowedAnswer.text, HasSubstr(kSessionUser));
    EXPECT_LT(allowedTook, 5s);
    // The bound rests on the size of the worker pool and not on the number of calls; a thread for
    // each waiting call would go far past it.
    EXPECT_LE(mostThreads, int(kHelperWorkerThreads) + 4) << "threads before the flood: " << threadsBefore;
    // Each refused, by polkit or, past its share, at once.
    int refused = 0;
    // Answers are grouped by their text, so a reply that got through or a local timeout would show
    // up as a key of its own and fail the match.
    for (const auto& [answer, count] : flood.Answers()) {
        EXPECT_THAT(answer, ::testing::AnyOf(kHelperNotAuthorized, kHelperBusy));
        refused += count;
    }
    // 40 callers times 2 methods times 8 calls each. The total is written out, so it has to follow
    // a change of kHelperCallsPerCaller.
    EXPECT_EQ(refused, 640);
    // Nothing of the refused calls ran.
    EXPECT_TRUE(client->GetStoredUser(user));
    // No dashboard means that no InstallDashboard ran, and the stored user found just before means
    // that no RemoveSecureNetwork did.
    EXPECT_FALSE(fs::exists(Installation() / "dashboard"));
}

// The shipped pages, their portal's address turned into the simulator's,
// as the installed dashboard holds them.
void InstallShippedPages(const fs::path& dashboard, const std::string& portal)
{
    for (const char* page : {"links.htm", "partners.htm"}) {
        // Binary on both sides, so that apart from the portal's address the bytes stay exactly as
        // shipped.
        std::ifstream in(fs::path(NVX_SOURCE_DIR) / "resources/dashboard/html" / page, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ReplaceAll(text, "https://portal.nuvella.example", portal);
        fs::create_directories(dashboard / "html");
        std::ofstream(dashboard / "html" / page, std::ios::binary) << text;
    }
}

TEST_F(HelperOfAnotherUserTest, OnlyTheInstalledPagesLinksLogInAndOnlyToTheirServer)
{
    Build();
    const std::string portal = "https://localhost:" + std::to_string(parts.simulator.HttpsPort());
    // Placed before the helper starts, so the change of owner there covers these pages too.
    InstallShippedPages(Installation() / "dashboard", portal);
    StartHelperAsAnotherUser({kLoginAction});
    client = std::make_unique<CHelperClient>();

    // Every template link of the shipped pages, as written there and as
    // the engine hands it over (escaped), logs in.
    const std::vector<std::string> genuine = {
        portal + "/sso/link|user=<%USER%>&pwd=<%PWD%>",
        portal + "/sso/link|user=<%USER%>&pwd=<%PWD%>&to=partners",
        portal + "/sso/link%7Cuser=%3C%USER%%3E&pwd=%3C%PWD%%3E&to=partners",
    };
    for (const std::string& link : genuine) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(parts.simulator.Reset());
        const LoginAnswer answer = client->LinkLogIn(FromUtf8(link), kBssid, keepGoing);
        EXPECT_EQ(answer.outcome, LoginOutcome::Accepted);
        EXPECT_THAT(ToUtf8(answer.redirect), HasSubstr("/portal/"));
        // The log shows a tab between the request line and the body, and in the body the
        // placeholder has been replaced by the stored user.
        EXPECT_THAT(Requests(), HasSubstr("POST /sso/link\tuser=" + std::string(kSessionUser)));
    }

    // A caller's own path, port or body reaches no server.
    const std::string otherPort = "https://localhost:" + std::to_string(parts.simulator.HttpPort());
    // The entries differ from a genuine link in path, port, form text, an added field, dot
    // segments, scheme or host name. Several would still reach the simulator if they were sent, so
    // an empty log shows that the refusal came first.
    const std::vector<std::string> forged = {
        portal + "/whatever|p=<%PWD%>",
        otherPort + "/sso/link|user=<%USER%>&pwd=<%PWD%>",
        portal + "/sso/link|comment=<%USER%>:<%PWD%>",
        portal + "/sso/link|user=<%USER%>&pwd=<%PWD%>&copy=<%PWD%>",
        portal + "/sso/link/../steal|user=<%USER%>&pwd=<%PWD%>",
        parts.simulator.HttpUrl("/sso/link") + "|user=<%USER%>&pwd=<%PWD%>",
        "https://127.0.0.1:" + std::to_string(parts.simulator.HttpsPort()) + "/sso/link|user=<%USER%>&pwd=<%PWD%>",
    };
    for (const std::string& link : forged) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(parts.simulator.Reset());
        EXPECT_EQ(client->LinkLogIn(FromUtf8(link), kBssid, keepGoing).outcome, LoginOutcome::NotLoginLink);
        EXPECT_EQ(Requests(), "");
    }
}

TEST_F(HelperOfAnotherUserTest, EachActionRunsOnlyWhenPolkitAllowsIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> allowed;
        bool content;
        bool login;
        bool secureNetwork;
    };
    const Case cases[] = {
        {"nothing allowed", {}, false, false, false},
        {"content only", {kContentAction}, true, false, false},
        {"log-in only", {kLoginAction}, false, true, false},
        {"the secure network only", {kSecureNetworkAction}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an installation, bus, polkit and helper of its own, so credentials or
        // files from one case cannot colour the next.
        Build();
        StartHelperAsAnotherUser(c.allowed);
        client = std::make_unique<CHelperClient>();

        // Refused, each operation fails as the window shows it: 120 or 108
        // at start-up, 115 for the list, 117 for a log-in, 107 and 113 for
        // the secure network.
        EXPECT_EQ(client->InstallDashboard(), c.content ? HelperReply::Done : HelperReply::NotReached);
        EXPECT_EQ(fs::exists(Installation() / "dashboard"), c.content);
        EXPECT_EQ(client->UpdateHotspotList() > 0, c.content);
        EXPECT_EQ(fs::exists(Installation() / "data/hotspots1.csv"), c.content);

        std::u16string user;
        EXPECT_EQ(client->GetStoredUser(user), c.login);
        EXPECT_EQ(client->LogIn(kBssid, keepGoing).outcome, c.login ? LoginOutcome::Accepted : LoginOutcome::Failed);
        // The server's log confirms the outcome: a refused log-in posted nothing, rather than
        // posting and dropping the answer.
        EXPECT_EQ(Requests().find("POST /sso/login") != std::string::npos, c.login);

        // A refusal here is reported as NotAuthorized, while the dashboard call above turns one
        // into NotReached.
        const HelperReply secureNetwork = c.secureNetwork ? HelperReply::Done : HelperReply::NotAuthorized;
        EXPECT_EQ(client->ProvisionSecureNetwork(wlan0, u"bob@nuvella.net", u"new-secret"), secureNetwork);
        EXPECT_EQ(ProfileInstalled(), c.secureNetwork);
        EXPECT_EQ(client->RemoveSecureNetwork(), secureNetwork);
        // False in every case: the profile was either installed and then removed, or never
        // installed.
        EXPECT_FALSE(ProfileInstalled());
        // Refused, Remove leaves the stored credentials where they were.
        std::u16string storedUser, storedPassword;
        // The expectation is inverted because an allowed removal deletes the credentials, so they
        // are still found only when it was refused.
        EXPECT_EQ(LoadCredentials(storedUser, storedPassword), !c.secureNetwork);

        // The same order as TearDown, repeated here so that the next case can build again;
        // TearDown then finds the last round already released.
        client.reset();
        process.Stop();
        polkit.reset();
        bus.reset();
        parts.Clear();
    }
}

}  // namespace
