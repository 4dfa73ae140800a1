/*
 * Checks which file address the dashboard helpers send a browser to, with a fake browser that
 * records navigations. The fixture sets the program's path before each test, and the expected
 * pages lie beside that path.
 */
#include "session/dashboard_pages.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/fake_browser.h"

namespace {

class DashboardPagesTest : public ::testing::Test {
protected:
    void SetUp() override { SetExePathForTesting(u"/opt/Nuvella Connect/nuvella-connect"); }
    // The path outlives the fixture, so it is cleared to keep it from reaching later tests.
    void TearDown() override { SetExePathForTesting({}); }

    FakeBrowser browser;
};

TEST_F(DashboardPagesTest, ShowPageNavigatesToTheFileBesideTheProgramUnencoded)
{
    ShowPage(browser, kOfflinePage);
    ASSERT_EQ(browser.navigations.size(), 1u);
    // The space in the folder name stays a space, not %20.
    EXPECT_EQ(browser.navigations[0], u"file:///opt/Nuvella Connect/dashboard/html/offline.htm");
}

TEST_F(DashboardPagesTest, HomeShowsTheOnlinePageOnlyWhileOnline)
{
    OnHome(browser, true);
    OnHome(browser, false);
    ASSERT_EQ(browser.navigations.size(), 2u);
    EXPECT_EQ(browser.navigations[0], u"file:///opt/Nuvella Connect/dashboard/html/online.htm");
    EXPECT_EQ(browser.navigations[1], u"file:///opt/Nuvella Connect/dashboard/html/offline.htm");
}

TEST_F(DashboardPagesTest, HomeNavigatesEvenWhenThePageIsAlreadyShown)
{
    // The user may have moved away inside the page's frames; Home always loads.
    OnHome(browser, false);
    // Same state as before: a check for the page already shown would leave the count at 1.
    OnHome(browser, false);
    EXPECT_EQ(browser.navigations.size(), 2u);
    EXPECT_EQ(browser.backCalls + browser.forwardCalls, 0);
}

}  // namespace
