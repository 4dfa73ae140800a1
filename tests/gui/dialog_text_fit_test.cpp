// The windows keep their templates' arrangement in the user's font and the
// style's control sizes: at 1x and 1.5x text, in Fusion and in the default
// style, no two controls of a window overlap and every text shows whole.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGroupBox>
#include <QStyleFactory>
#include <QTest>

#include <functional>
#include <memory>

#include "finder/hotspot_record.h"
#include "support/fake_browser_widget.h"
#include "support/installation.h"
#include "support/qt_application.h"
#include "support/text_fit.h"
#include "ui/finder_window.h"
#include "ui/hotspot_details_window.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"
#include "ui/status_colour.h"
#include "ui/wizard_page_dialogs.h"

namespace {

TEST(DialogFontTest, IsTheApplicationFontAtTheUsersSize)
{
    TestApplication();
    EXPECT_EQ(DialogFont(), QApplication::font());
    EXPECT_EQ(DialogBaseUnits(), DialogBaseUnitsOf(QApplication::font()));
}

TEST(DialogFontTest, BaseUnitsGrowWithTheFont)
{
    TestApplication();
    QFont small = QApplication::font();
    // Sizes in pixels keep the screen's resolution out of the comparison.
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const QSize smallUnits = DialogBaseUnitsOf(small);
    const QSize largeUnits = DialogBaseUnitsOf(large);
    EXPECT_GT(largeUnits.width(), smallUnits.width());
    EXPECT_GT(largeUnits.height(), smallUnits.height());
}

// Fills three fields with long texts, so the details window is checked and measured with content
// that needs room, not with its labels alone.
CHotspotRecord LongestDetails()
{
    CHotspotRecord record;
    record.SetText(HotspotField::LocationName, u"Lighthouse Gallery 45");
    record.SetText(HotspotField::StreetAddress, u"400 Victoria Road, Unit 20");
    record.SetText(HotspotField::Ssids, u"Partner Hotspot,CityLink Open");
    return record;
}

// "a and b" for each two visible controls of one parent that overlap; a
// control inside a group box's frame lies in it, and the Finder's loading
// note lies over the table by design.
std::vector<std::string> OverlappingSiblings(const QWidget& window)
{
    std::vector<std::string> overlaps;
    const auto describe = [](const QWidget* w) {
        return std::string(w->metaObject()->className()) + " \"" + w->accessibleName().toStdString() + "\" " +
               std::to_string(w->x()) + "," + std::to_string(w->y()) + " " + std::to_string(w->width()) + "x" +
               std::to_string(w->height());
    };
    // findChildren goes through all levels but leaves out the window itself, which is added by
    // hand. The const_cast is there only because the list holds non-const pointers; nothing is
    // changed through it.
    QList<QWidget*> parents = window.findChildren<QWidget*>();
    parents.append(const_cast<QWidget*>(&window));
    for (const QWidget* parent : parents) {
        std::vector<const QWidget*> children;
        for (const QObject* child : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            // A child that is a window of its own, such as a menu, has its position on the screen,
            // so its geometry cannot be compared with a sibling's. isVisibleTo counts what would
            // show once the window does, so the check does not depend on the window being up.
            if (widget && !widget->isWindow() && widget->isVisibleTo(&window) && !widget->size().isEmpty())
                children.push_back(widget);
        }
        // b starts after a, so a pair is looked at once. Both have the same parent, so their
        // geometries share one coordinate system.
        for (size_t a = 0; a < children.size(); ++a) {
            for (size_t b = a + 1; b < children.size(); ++b) {
                const QRect ra = children[a]->geometry();
                const QRect rb = children[b]->geometry();
                // Touching is not overlapping: a control at x 0 with width 65 covers pixels 0 to
                // 64, and a neighbour that starts at 65 does not intersect it.
                if (!ra.intersects(rb))
                    continue;
                // The control must lie wholly inside the group box. One that sticks out over the
                // frame is still reported.
                const bool framed = (qobject_cast<const QGroupBox*>(children[a]) && ra.contains(rb)) ||
                                    (qobject_cast<const QGroupBox*>(children[b]) && rb.contains(ra));
                if (!framed)
                    overlaps.push_back(describe(children[a]) + " and " + describe(children[b]));
            }
        }
    }
    return overlaps;
}

// One appearance the windows are tested in. The name ends up in the picture files and, with
// underscores, in the test's name.
struct Look {
    const char* name;
    const char* style;  // empty: the default
    double textScale;
};

class WindowLayoutTest : public testing::TestWithParam<Look> {
protected:
    void SetUp() override
    {
        TestApplication();
        // Style, font and palette belong to the whole application, so what TearDown has to restore
        // is stored before anything changes. gtest runs TearDown after a skip in SetUp too, so
        // this must also come before the GTEST_SKIP below.
        defaultStyle_ = QApplication::style()->name();
        defaultFont_ = QApplication::font();
        if (*GetParam().style) {
            // create returns null for a style that is not installed; the look is then skipped and
            // not failed.
            QStyle* style = QStyleFactory::create(QString::fromLatin1(GetParam().style));
            if (!style)
                GTEST_SKIP() << GetParam().style << " is not installed (Debian: adwaita-qt6)";
            // The application takes ownership of the new style and deletes the old one. That is
            // why the default is remembered by name and made anew in TearDown.
            QApplication::setStyle(style);
        }
        // The style's own palette comes with it: Adwaita-Dark is dark.
        QApplication::setPalette(QApplication::style()->standardPalette());
        QFont font = defaultFont_;
        // Scaled from the stored default, not from the font in use, so looks do not add up: a 10
        // pt default gives 15 pt at 1.5 in each large look.
        font.setPointSizeF(defaultFont_.pointSizeF() * GetParam().textScale);
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        QApplication::setFont(defaultFont_);
        QApplication::setStyle(QStyleFactory::create(defaultStyle_));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

private:
    QString defaultStyle_;
    QFont defaultFont_;
};

TEST_P(WindowLayoutTest, NoControlsOverlapAndEveryTextShowsWhole)
{
    TestInstallation installation;
    FakeBrowserWidget* browser = nullptr;
    const CHotspotRecord record = LongestDetails();
    struct Case {
        const char* name;
        // A function and not a window, so that a window is built only when its turn comes and is
        // gone before the next one opens.
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const Case cases[] = {
        {"main-window", [&browser] { return std::make_unique<CNVXClientWinDlg>(FakeBrowserFactory(&browser)); }},
        {"finder", [] { return std::make_unique<CWiFiFinderDlg>(nullptr); }},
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
        if (auto* finder = qobject_cast<CWiFiFinderDlg*>(window.get())) {
            // The loading note covers the table until the list has been read. Waiting for the end
            // of that keeps the overlap check free of an exception for it.
            ASSERT_TRUE(QTest::qWaitFor([finder] { return !finder->Loading(); }, 60000));
        }
        // Lets pending layout and style events run, so that the measured geometry is the final
        // one.
        QApplication::processEvents();
        // ADD_FAILURE does not end the test, so one run lists all clipped texts and overlaps of
        // all the windows.
        for (const std::string& text : ClippedTexts(*window))
            ADD_FAILURE() << text;
        for (const std::string& overlap : OverlappingSiblings(*window))
            ADD_FAILURE() << overlap;
        if (auto* main = qobject_cast<CNVXClientWinDlg*>(window.get())) {
            // The status reads on the theme's background, online and not.
            for (const bool online : {true, false}) {
                main->SetStatusText(QString::fromLatin1(online ? "Online" : "Offline"));
                main->RepaintStatus(online);
                // Read back from the control after RepaintStatus, so the contrast is that of the
                // colours the label really has in this look.
                const QPalette palette = main->StatusControl()->palette();
                EXPECT_GE(ContrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)),
                          kStatusContrast);
                SaveWindowPicture(*window, QString::fromLatin1(online ? "main-window-online-" : "main-window-") +
                                               QString::fromLatin1(GetParam().name));
            }
            // Its pictures are already saved, one for each status.
            continue;
        }
        SaveWindowPicture(*window,
                          QString::fromLatin1(c.name) + QLatin1Char('-') + QString::fromLatin1(GetParam().name));
    }
}

TEST(WindowSizeTest, WindowsGrowWithTheText)
{
    TestApplication();
    const QFont normal = QApplication::font();
    const CHotspotRecord record = LongestDetails();
    // Builds new windows on each call, because the font in force at that moment decides their
    // size. adjustSize settles the size without showing them.
    const auto sizes = [&record] {
        CSettingsCredDlg credentials;
        CHotspotDetailDlg details(record);
        credentials.adjustSize();
        details.adjustSize();
        return std::vector<QSize>{TemplateClientSize(), credentials.size(), details.size()};
    };
    const std::vector<QSize> before = sizes();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 1.5);
    QApplication::setFont(large);
    const std::vector<QSize> after = sizes();
    // Put back before the checks, so that a failing one cannot leave the large font to later
    // tests.
    QApplication::setFont(normal);
    for (size_t i = 0; i < before.size(); ++i) {
        // Text grows by half, but 1.2 times is enough here, as not all of a window is text.
        // Multiplying first matters in whole numbers: 400 * 12 / 10 is 480, while 12 / 10 alone
        // would be 1.
        EXPECT_GE(after[i].width(), before[i].width() * 12 / 10) << i;
        EXPECT_GE(after[i].height(), before[i].height() * 12 / 10) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, WindowLayoutTest,
                         testing::Values(Look{"default", "", 1.0}, Look{"fusion", "Fusion", 1.0},
                                         Look{"fusion-large-text", "Fusion", 1.5}, Look{"default-large-text", "", 1.5},
                                         Look{"adwaita-dark", "Adwaita-Dark", 1.0},
                                         Look{"adwaita-dark-large-text", "Adwaita-Dark", 1.5}),
                         [](const testing::TestParamInfo<Look>& info) {
                             // gtest allows only letters, digits and underscores in the name of a
                             // parameter, so "fusion-large-text" becomes "fusion_large_text".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
