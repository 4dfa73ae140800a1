// Configure EQA > "Remove": asks first, then takes the secure network's
// profile off every interface and the stored credentials with it.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "base/string_table.h"
#include "credentials/credential_store.h"
#include "support/fake_browser_widget.h"
#include "support/local_privileged.h"
#include "support/message_recorder.h"
#include "support/qt_application.h"
#include "support/session_installation.h"
#include "support/simulated_wlan.h"

namespace {

TEST(RemoveEqaTest, AsksThenRemovesTheProfileAndTheCredentials)
{
    TestApplication();
    struct Case {
        const char* name;
        int answer;
        bool undeletable;
        std::vector<int> messages;
        bool profileLeft;
        bool credentialsLeft;
    };
    const Case cases[] = {
        {"removed", IDOK, false, {IDS_REMOVE_EQA_CONFIRM, IDS_REMOVE_EQA_SUCCESS}, false, false},
        {"cancelled", IDCANCEL, false, {IDS_REMOVE_EQA_CONFIRM}, true, true},
        {"refused by the service", IDOK, true, {IDS_REMOVE_EQA_CONFIRM, IDS_REMOVE_EQA_FAILED}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionInstallation parts{NVX_SERVICE_SIMULATOR, NVX_WLAN_SIMULATOR};
        std::string error;
        ASSERT_TRUE(parts.Build({}, error)) << error;
        auto interfaces = ReadSimulatedWlanState(parts.installation->Path());
        ASSERT_EQ(interfaces.size(), 1u);
        SimulatedProfile profile;
        profile.name = "Davidudi";
        profile.xml = "<WLANProfile><name>Davidudi</name></WLANProfile>";
        profile.undeletable = c.undeletable;
        interfaces[0].profiles.push_back(profile);
        WriteSimulatedWlanState(parts.installation->Path(), interfaces);

        MessageRecorder messages(c.answer);
        FakeBrowserWidget* browser = nullptr;
        LocalPrivileged helper;
        CNVXClientWinDlg window(FakeBrowserFactory(&browser), nullptr, SessionFakes{.privileged = &helper.operations});
        window.MenuCommand(ID_CONFIGURE_EQA_REMOVE)->trigger();
        // The removal runs beside the event loop; meanwhile the window
        // waits, and neither EQA command runs again.
        const bool asked = c.answer == IDOK;
        EXPECT_EQ(window.IsWaiting(), asked);
        EXPECT_EQ(window.MenuCommand(ID_CONFIGURE_EQA_REMOVE)->isEnabled(), !asked);
        EXPECT_EQ(window.MenuCommand(ID_CONFIGURE_EQA_CREATE)->isEnabled(), !asked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsWaiting(); }, 10000));
        EXPECT_TRUE(window.MenuCommand(ID_CONFIGURE_EQA_REMOVE)->isEnabled());

        ASSERT_EQ(messages.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(messages.messages[i].caption, u"EQA Wizard");
            EXPECT_EQ(messages.messages[i].text, LoadResourceString(c.messages[i]));
            EXPECT_EQ(messages.messages[i].style, i == 0 ? unsigned(MB_OKCANCEL) : unsigned(MB_OK));
        }
        EXPECT_EQ(ReadSimulatedWlanState(parts.installation->Path())[0].profiles.size(), c.profileLeft ? 1u : 0u);
        std::u16string user, password;
        EXPECT_EQ(LoadCredentials(user, password), c.credentialsLeft);
    }
}

}  // namespace
