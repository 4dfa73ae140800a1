#pragma once
// The online session over the real parts, driven by fake timers and a fake
// clock: the service simulator, the simulated wireless network, the
// credential store and a test installation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "base/paths.h"
#include "base/string_table.h"
#include "base/text.h"
#include "content/content_manager.h"
#include "content/digest_checks.h"
#include "credentials/credential_store.h"
#include "helper/local_operations.h"
#include "session/dashboard_pages.h"
#include "session/online_session.h"
#include "support/fake_browser.h"
#include "support/fake_clock.h"
#include "support/fake_session_window.h"
#include "support/fake_timers.h"
#include "support/fake_work_runner.h"
#include "support/installation.h"
#include "support/message_recorder.h"
#include "support/session_installation.h"
#include "wlan/wlan_api.h"

inline constexpr const char* kUser = kSessionUser;
inline const std::u16string kBssid = u"00:1A:2B:3C:4D:5E";

class OnlineSessionTest : public ::testing::Test {
protected:
    void Build(const SessionSetup& setup = {})
    {
        std::string error;
        ASSERT_TRUE(parts.Build(setup, error)) << error;
        // A look of the report, on its worker, lasts long enough for a
        // loopback answer.
        clock.realSleep = std::chrono::milliseconds(300);
        content.SetClock(&clock);
        ASSERT_TRUE(content.LoadConfig());
        ASSERT_TRUE(content.InstallDashboard());
        wlan = std::make_shared<CWlanApi>();
        privileged = std::make_shared<CLocalOperations>(content, *wlan, clock);
        session = std::make_unique<COnlineSession>(
            SessionParts{window, timers, &browser, shell, clock, wlan, content, privileged, work});
        session->Start();
    }
    // Back to nothing, for the next row of a table.
    void Clear()
    {
        session.reset();
        work.Join();
        privileged.reset();
        wlan.reset();
        messages.messages.clear();
        window = FakeSessionWindow();
        timers = FakeTimers();
        browser = FakeBrowser();
        parts.Clear();
    }
    void TearDown() override { Clear(); }

    std::string LoginTemplate(const std::string& path) const { return parts.LoginTemplate(path); }
    TestInstallation& Installation() { return *parts.installation; }

    // Fires a pending timer as the window would.
    void Fire(int id)
    {
        ASSERT_TRUE(timers.IsPending(id)) << "timer " << id << " is not pending";
        session->OnTimer(id);
        AwaitStepWork();
    }
    // What a timer or an event started on a worker (a read of the
    // connection, a step of the helper) comes back before the test looks.
    void AwaitStepWork()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (session && session->StepWorkPending() && std::chrono::steady_clock::now() < until) {
            if (!work.Deliver())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        work.Deliver();
        ASSERT_FALSE(session && session->StepWorkPending()) << "the step's work did not end";
    }
    // Waits (real time) until the session's request and work have ended,
    // their completions delivered.
    bool AwaitRequestQuietly(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            work.Deliver();
            if (!session || !session->RequestRunning())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void AwaitRequest() { ASSERT_TRUE(AwaitRequestQuietly()) << "the request did not end"; }
    // Timer 100 through the check's result, the request awaited each time.
    void CheckAndLook()
    {
        Fire(TIMER_CHECK);
        if (!timers.IsPending(TIMER_CHECK_RESULT))
            return;
        AwaitRequest();
        Fire(TIMER_CHECK_RESULT);
    }
    void GoOnline()
    {
        Fire(TIMER_CHECK);
        AwaitRequest();
        Fire(TIMER_CHECK_RESULT);
        if (timers.IsPending(TIMER_LOGIN_RESULT)) {
            AwaitRequest();
            Fire(TIMER_LOGIN_RESULT);
        }
        ASSERT_TRUE(session->isOnline);
    }
    std::vector<std::u16string> MessageTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& m : messages.messages)
            texts.push_back(m.text);
        return texts;
    }
    std::u16string Text(int id) const { return LoadResourceString(id); }
    std::u16string Page(std::u16string_view page) const { return MakeFileUrlBesideExe(page); }
    size_t Count(const std::string& text, const std::string& part) const
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
    ServiceSimulator& simulator = parts.simulator;
    MessageRecorder messages;
    FakeSessionWindow window;
    FakeTimers timers;
    FakeBrowser browser;
    RecordingShell shell;
    FakeClock clock{2024, 6, 1, 12, 0, 0};
    CContentManager content;
    FakeWorkRunner work;
    std::shared_ptr<CWlanApi> wlan;
    std::shared_ptr<CLocalOperations> privileged;
    std::unique_ptr<COnlineSession> session;
};
