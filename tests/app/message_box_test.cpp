#include "app/message_box.h"

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "support/message_recorder.h"

TEST(MessageBoxes, CaptionAndTextComeFromTheTable)
{
    // IDCANCEL is the answer the recorder gives, so the comparison below shows that the user's
    // choice reaches the caller.
    MessageRecorder recorder(IDCANCEL);
    // Only the address of this variable matters, as an owner to be recognised again.
    int owner = 0;
    EXPECT_EQ(ShowResourceMessage(&owner, IDS_EQA_WIZARD, IDS_REMOVE_EQA_CONFIRM, MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].owner, &owner);
    EXPECT_EQ(recorder.messages[0].caption, u"EQA Wizard");
    EXPECT_EQ(recorder.messages[0].text, u"EQA configurations will be removed.\n\nWould you like to continue?");
    EXPECT_EQ(recorder.messages[0].style, MB_OKCANCEL);
}

TEST(MessageBoxes, UnknownIdsGiveEmptyTexts)
{
    MessageRecorder recorder;
    ShowResourceMessage(nullptr, 99, 122, MB_OK);
    EXPECT_EQ(recorder.messages.at(0).caption, u"");
    EXPECT_EQ(recorder.messages.at(0).text, u"");
}

TEST(MessageBoxes, DetailIsAppendedUncut)
{
    MessageRecorder recorder;
    // At 600 characters the detail is long enough to reveal a short fixed buffer on either path.
    const std::u16string detail(600, u'd');
    ShowResourceMessageWithDetail(nullptr, IDS_APP_TITLE, IDS_FILES_MISSING, detail, MB_OK);
    ShowTextMessage(nullptr, IDS_WIFI_FINDER, detail, MB_OK);
    EXPECT_EQ(recorder.messages.at(0).text, LoadResourceString(IDS_FILES_MISSING) + detail);
    EXPECT_EQ(recorder.messages.at(1).caption, u"Wi-Fi Finder");
    EXPECT_EQ(recorder.messages.at(1).text, detail);
}

TEST(MessageBoxes, FailuresWarnConfirmationsAskTheRestInform)
{
    const struct {
        int textId;
        unsigned style;
        MessageIcon icon;
    } cases[] = {
        {IDS_REMOVE_EQA_CONFIRM, MB_OKCANCEL, MessageIcon::Question},
        {IDS_REMOVE_EQA_FAILED, MB_OK, MessageIcon::Warning},
        {IDS_EQA_SETUP_FAILED, MB_OK, MessageIcon::Warning},
        {IDS_EMPTY_CREDENTIALS, MB_OK, MessageIcon::Warning},
        {IDS_FILES_MISSING, MB_OK, MessageIcon::Warning},
        {IDS_HOTSPOTS_NETWORK_PROBLEM, MB_OK, MessageIcon::Warning},
        {IDS_PORTAL_LOGIN_FAILED, MB_OK, MessageIcon::Warning},
        {IDS_ADMIN_RIGHTS_NEEDED, MB_OK, MessageIcon::Warning},
        {IDS_REMOVE_EQA_SUCCESS, MB_OK, MessageIcon::Information},
        {IDS_EQA_SETUP_SUCCESS, MB_OK, MessageIcon::Information},
        {IDS_HOTSPOTS_LATEST, MB_OK, MessageIcon::Information},
        {IDS_HOTSPOTS_UPDATED, MB_OK, MessageIcon::Information},
    };
    MessageRecorder recorder;
    for (const auto& c : cases)
        ShowResourceMessage(nullptr, IDS_APP_TITLE, c.textId, c.style);
    ShowResourceMessageWithDetail(nullptr, IDS_APP_TITLE, IDS_PORTAL_LOGIN_FAILED, u"detail", MB_OK);
    ShowTextMessage(nullptr, IDS_APP_TITLE, u"The service's own word", MB_OK);
    ASSERT_EQ(recorder.messages.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(recorder.messages[i].icon, cases[i].icon) << cases[i].textId;
    EXPECT_EQ(recorder.messages[std::size(cases)].icon, MessageIcon::Warning);
    EXPECT_EQ(recorder.messages[std::size(cases) + 1].icon, MessageIcon::Information);
}

TEST(StringTable, KeepsTheExactTexts)
{
    EXPECT_EQ(LoadResourceString(IDS_OLE_INIT_FAILED),
              u"OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    EXPECT_EQ(LoadResourceString(IDS_APP_TITLE), u"Nuvella Connect");
    EXPECT_EQ(LoadResourceString(IDS_RESET_FILTERS), u"Reset filters");
    EXPECT_EQ(LoadResourceString(IDS_ADMIN_RIGHTS_NEEDED),
              u"Nuvella Connect could not reach its system service, or the service refused. Make sure the "
              u"nuvella-connect package is installed completely, then start the program again.");
    EXPECT_EQ(LoadResourceString(IDS_WZC_NOT_RUNNING), u"NetworkManager is not running. Wizard is aborted.");
    EXPECT_EQ(LoadResourceString(IDS_REMOVE_EQA_FAILED),
              u"Unable to remove EQA configurations. You may remove it manually in your network settings, or with "
              u"`nmcli connection delete Davidudi`.");
}
