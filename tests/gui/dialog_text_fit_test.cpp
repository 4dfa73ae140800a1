// The windows laid out in dialog units show their texts whole in the font
// they are given.
#include <gtest/gtest.h>

#include <QFontInfo>

#include <functional>
#include <memory>

#include "finder/hotspot_record.h"
#include "support/fake_browser_widget.h"
#include "support/qt_application.h"
#include "support/text_fit.h"
#include "ui/hotspot_details_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/wizard_page_dialogs.h"

namespace {

// The width is held to within one pixel of the template's unit, while the height has just an upper
// limit.
TEST(DialogFontTest, FitsTheBaseUnitsInTheApplicationFontFamily)
{
    // Qt needs its application object before fonts can be measured.
    TestApplication();
    const QFont font = DialogFont();
    const QSize units = DialogBaseUnitsOf(font);
    EXPECT_LE(units.width(), kDialogBaseUnitX);
    EXPECT_LE(units.height(), kDialogBaseUnitY);
    // Not so small that the templates' room goes to waste.
    EXPECT_GE(units.width(), kDialogBaseUnitX - 1);
    // QFontInfo names the family really in use, not the one asked for. Comparing the beginning
    // lets a variant through whose name adds a word to the family's.
    EXPECT_TRUE(QFontInfo(font).family().startsWith(QFontInfo(QApplication::font()).family()))
        << QFontInfo(font).family().toStdString();
}

TEST(DialogFontTest, BaseUnitsGrowWithTheFont)
{
    TestApplication();
    QFont small = QApplication::font();
    small.setPixelSize(10);
    // Copied from the small font so that the two differ in pixel size alone.
    QFont large = small;
    large.setPixelSize(20);
    const QSize smallUnits = DialogBaseUnitsOf(small);
    const QSize largeUnits = DialogBaseUnitsOf(large);
    EXPECT_GT(largeUnits.width(), smallUnits.width());
    EXPECT_GT(largeUnits.height(), smallUnits.height());
}

// Gives the details window texts to fit; the other fields stay as the constructor leaves them.
CHotspotRecord LongestDetails()
{
    CHotspotRecord record;
    record.SetText(HotspotField::LocationName, u"Lighthouse Gallery 45");
    record.SetText(HotspotField::StreetAddress, u"400 Victoria Road, Unit 20");
    record.SetText(HotspotField::Ssids, u"Partner Hotspot,CityLink Open");
    return record;
}

TEST(DialogTextFitTest, EveryTextOfEveryDialogFitsItsControl)
{
    TestApplication();
    FakeBrowserWidget* browser = nullptr;
    // The openers below capture this record and the browser pointer by reference, so both are
    // declared before them and outlive the windows.
    const CHotspotRecord record = LongestDetails();
    struct Case {
        const char* name;
        // A function rather than a window, so that each dialog is built in its own turn and
        // destroyed before the next one opens.
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const Case cases[] = {
        {"main-window", [&browser] { return std::make_unique<CNVXClientWinDlg>(FakeBrowserFactory(&browser)); }},
        {"hotspot-details", [&record] { return std::make_unique<CHotspotDetailDlg>(record); }},
        {"wizard-welcome", [] { return std::make_unique<CSettingsWelDlg>(); }},
        {"wizard-networks", [] { return std::make_unique<CSettingsNetworksDlg>(); }},
        {"wizard-credentials", [] { return std::make_unique<CSettingsCredDlg>(); }},
        {"wizard-finish", [] { return std::make_unique<CSettingsFinishDlg>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> window = c.open();
        window->show();
        // Lets the events queued by show() run, so that the controls are laid out before their
        // texts are measured.
        QApplication::processEvents();
        // ADD_FAILURE does not end the test: each clipped text is reported, the picture is still
        // saved and the remaining dialogs are still checked.
        for (const std::string& text : ClippedTexts(*window))
            ADD_FAILURE() << text;
        SaveWindowPicture(*window, QString::fromLatin1(c.name));
    }
}

}  // namespace
