/*
 * Checks the arithmetic that places the browser, the two logos and the status text: dialog units
 * to pixels, the template's layout, then the layout for another client size. The steps build on
 * each other, as LayOutForClientSize is given what TemplateLayout returned. No window is opened
 * and the base units are fixed, so the numbers do not depend on the user's font.
 */
#include "ui/main_window_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogUnitsTest, ConvertWithTheBaseUnitsOfTheTemplateFont)
{
    struct Case {
        int units;
        int x;
        int y;
    };
    // x * 6 / 4 and y * 13 / 8, halves rounded up.
    const Case cases[] = {{0, 0, 0},       {1, 2, 2},       {2, 3, 3},       {43, 65, 70},    {103, 155, 167},
                          {165, 248, 268}, {281, 422, 457}, {287, 431, 466}, {300, 450, 488}, {500, 750, 813}};
    for (const Case& c : cases) {
        // For 300 units, 300 * 6 / 4 is exactly 450, and 300 * 13 / 8 is 487.5, which becomes 488.
        EXPECT_EQ(DialogUnitsToPixelsX(c.units, kTemplateBaseUnits.width()), c.x) << c.units;
        EXPECT_EQ(DialogUnitsToPixelsY(c.units, kTemplateBaseUnits.height()), c.y) << c.units;
    }
}

TEST(DialogUnitsTest, TemplatePlacesInPixels)
{
    EXPECT_EQ(TemplateClientSize(kTemplateBaseUnits), QSize(750, 488));
    const MainWindowLayout layout = TemplateLayout(kTemplateBaseUnits);
    EXPECT_EQ(layout.browser, QRect(0, 0, 750, 455));
    // Top and height are rounded separately, so the logo ends at 457 + 32 = 489, one pixel below
    // the client height of 488. LayOutForClientSize puts it on the edge, at 456.
    EXPECT_EQ(layout.serviceLogo, QRect(0, 457, 65, 32));
    // The operator logo starts where the service logo ends.
    EXPECT_EQ(layout.operatorLogo, QRect(65, 457, 65, 32));
    EXPECT_EQ(layout.statusText, QRect(155, 466, 248, 21));
}

TEST(MainWindowLayoutTest, StatusLineStaysOnTheBottomEdgeBrowserAboveIt)
{
    const MainWindowLayout start = TemplateLayout(kTemplateBaseUnits);
    const QSize sizes[] = {{750, 488}, {900, 700}, {400, 200}, {300, 60}, {200, 35}};
    for (const QSize& client : sizes) {
        SCOPED_TRACE(testing::Message() << client.width() << "x" << client.height());
        const MainWindowLayout layout = LayOutForClientSize(client, start);
        const int bottom = client.height();

        EXPECT_EQ(layout.serviceLogo, QRect(0, bottom - 32, 65, 32));
        EXPECT_EQ(layout.operatorLogo, QRect(65, bottom - 32, 65, 32));
        EXPECT_EQ(layout.statusText, QRect(65 + 65 + kStatusIndent, bottom - 21, 248, 21));

        EXPECT_EQ(layout.browser.topLeft(), QPoint(0, 0));
        EXPECT_EQ(layout.browser.width(), client.width());
        // The smallest size, 35 high, is the limit: the logo starts at 3 and the gap takes the
        // rest, so the browser gets exactly 0.
        EXPECT_EQ(layout.browser.y() + layout.browser.height() + kBrowserGap, layout.serviceLogo.y());
    }
}

TEST(MainWindowLayoutTest, BrowserHeightNeverGoesBelowZero)
{
    const MainWindowLayout layout = LayOutForClientSize(QSize(100, 20), TemplateLayout(kTemplateBaseUnits));
    // 20 pixels cannot hold the logo's 32. The browser's height is cut off at 0, while the logo
    // keeps its size and starts at -12, still ending on the bottom edge.
    EXPECT_EQ(layout.browser.height(), 0);
    EXPECT_EQ(layout.serviceLogo.y() + layout.serviceLogo.height(), 20);
}

TEST(MainWindowLayoutTest, KeepsPlacesTheRuleDoesNotMove)
{
    // The browser keeps its top-left corner and the service logo its left
    // edge; the rest follows them.
    MainWindowLayout start = TemplateLayout(kTemplateBaseUnits);
    start.browser.moveTopLeft(QPoint(4, 6));
    start.serviceLogo.moveLeft(7);
    const MainWindowLayout layout = LayOutForClientSize(QSize(600, 400), start);
    // The height gives up the browser's own top of 6, but the width stays the full 600 in spite of
    // the left offset of 4.
    EXPECT_EQ(layout.browser, QRect(4, 6, 600, 400 - 32 - kBrowserGap - 6));
    EXPECT_EQ(layout.serviceLogo.x(), 7);
    EXPECT_EQ(layout.operatorLogo.x(), 7 + 65);
    EXPECT_EQ(layout.statusText.x(), 7 + 65 + 65 + kStatusIndent);
}

}  // namespace
