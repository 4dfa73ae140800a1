// What the window hears on the system bus: logind's resume, played by
// python-dbusmock's logind template, and NetworkManager's connectivity, by
// a plain mock object that emits its PropertiesChanged; on a private bus.
#include "bus/network_events.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/child_process.h"
#include "support/private_system_bus.h"
#include "support/wait_for.h"

namespace {

constexpr char kNetworkManager[] = "org.freedesktop.NetworkManager";
constexpr char kNetworkManagerPath[] = "/org/freedesktop/NetworkManager";

// Runs the default main context, where the handlers are called, until the
// condition holds.
template <typename Condition>
bool Hear(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, FALSE);
    return condition();
}

// Emits a signal from the mock object that owns name, as its service would.
bool Emit(const char* name, const char* path, const char* interface, const char* member, const char* signature,
          GVariant* arguments)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!bus)
        return false;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    GVariant* answer = g_dbus_connection_call_sync(bus, name, path, "org.freedesktop.DBus.Mock", "EmitSignal",
                                                   g_variant_new("(sss@av)", interface, member, signature, arguments),
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    const bool sent = answer != nullptr;
    if (answer)
        g_variant_unref(answer);
    g_object_unref(bus);
    return sent;
}

TEST(NetworkEventsTest, AResumeAndEachConnectivityStateReachTheirHandlers)
{
    PrivateSystemBus bus;
    LogindPeer logind(bus);
    ASSERT_TRUE(logind.Start());
    ChildProcess networkManager;
    ASSERT_TRUE(networkManager.Start(
        {"/usr/bin/python3", "-m", "dbusmock", "--system", kNetworkManager, kNetworkManagerPath, kNetworkManager}));
    int resumes = 0;
    std::vector<NetworkConnectivity> states;
    CNetworkEvents events({[&] { ++resumes; }, [&](NetworkConnectivity state) { states.push_back(state); }});
    // The subscription is made once the bus is had, from the main context.
    ASSERT_TRUE(
        WaitFor([&] { return logind.Resume() && Hear([&] { return resumes > 0; }, std::chrono::milliseconds(200)); }));

    const std::pair<guint32, NetworkConnectivity> cases[] = {
        {2, NetworkConnectivity::Portal}, {3, NetworkConnectivity::Limited}, {4, NetworkConnectivity::Full},
        {1, NetworkConnectivity::None},   {0, NetworkConnectivity::Unknown},
    };
    for (const auto& [state, connectivity] : cases) {
        SCOPED_TRACE(state);
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", "Connectivity", g_variant_new_uint32(state));
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&arguments, "v", g_variant_new_string(kNetworkManager));
        g_variant_builder_add(&arguments, "v", g_variant_builder_end(&changed));
        g_variant_builder_add(&arguments, "v", g_variant_new_strv(nullptr, 0));
        const size_t heard = states.size();
        ASSERT_TRUE(Emit(kNetworkManager, kNetworkManagerPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         "sa{sv}as", g_variant_builder_end(&arguments)));
        ASSERT_TRUE(Hear([&] { return states.size() > heard; }));
        EXPECT_EQ(states.back(), connectivity);
    }
    // Going to sleep is no resume.
    const int resumed = resumes;
    GVariantBuilder sleeping;
    g_variant_builder_init(&sleeping, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&sleeping, "v", g_variant_new_boolean(TRUE));
    ASSERT_TRUE(Emit("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                     "PrepareForSleep", "b", g_variant_builder_end(&sleeping)));
    ASSERT_TRUE(logind.Resume());
    ASSERT_TRUE(Hear([&] { return resumes > resumed; }));
    EXPECT_EQ(resumes, resumed + 1);
}

// Without a system bus nothing is heard, and nothing breaks.
TEST(NetworkEventsTest, WithoutASystemBusNothingIsHeard)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    int heard = 0;
    {
        CNetworkEvents events({[&] { ++heard; }, [&](NetworkConnectivity) { ++heard; }});
        for (int i = 0; i < 50; ++i)
            g_main_context_iteration(nullptr, FALSE);
    }
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(heard, 0);
}

}  // namespace
