/*
 * Converts the dialog template's units to pixels, chooses a font that fits those units, and works
 * out where the main window's controls go. The template functions give the starting layout and
 * LayOutForClientSize derives a new one from it for each client size. Layouts are plain values
 * passed in and returned, so no widget is touched; the one kept state is the font, computed once.
 */
#include "ui/main_window_layout.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace {

// Multiply, then divide rounding to the nearest integer, halves away from zero.
int MulDiv(int number, int numerator, int denominator)
{
    // The product is formed in 64 bits so that it cannot overflow before the division. The half
    // takes the product's sign because integer division truncates toward zero: 7 horizontal units
    // give (42 + 2) / 4 = 11, and -7 give (-42 - 2) / 4 = -11.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

int DialogUnitsToPixelsX(int units)
{
    return MulDiv(units, kDialogBaseUnitX, 4);
}

int DialogUnitsToPixelsY(int units)
{
    return MulDiv(units, kDialogBaseUnitY, 8);
}

QRect DialogUnitsToPixels(const QRect& units)
{
    // Position and size are rounded separately, so a far edge can differ from its own conversion:
    // x 103 and width 165 become 155 and 248, ending at 403, while 268 units alone give 402.
    return QRect(DialogUnitsToPixelsX(units.x()), DialogUnitsToPixelsY(units.y()),
                 DialogUnitsToPixelsX(units.width()), DialogUnitsToPixelsY(units.height()));
}

QSize DialogBaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and the + 1 rounds the halving: an advance of
    // 312 gives 12, then 13 / 2 = 6, and 338 gives 13, then 7.
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

namespace {

QFont FitDialogFont(const QFont& base)
{
    constexpr int kLargest = 16;
    constexpr int kSmallest = 8;
    QFont condensed = base;
    condensed.setStretch(QFont::Condensed);
    // Size counts before face: the regular face is tried first at each size, then the condensed
    // one. The smallest size is not measured; it is the fallback even when its units are too
    // large.
    for (int pixels = kLargest; pixels > kSmallest; --pixels) {
        for (QFont font : {base, condensed}) {
            font.setPixelSize(pixels);
            const QSize units = DialogBaseUnitsOf(font);
            if (units.width() <= kDialogBaseUnitX && units.height() <= kDialogBaseUnitY)
                return font;
        }
    }
    QFont font = condensed;
    font.setPixelSize(kSmallest);
    return font;
}

}  // namespace

QFont DialogFont()
{
    // The first call needs a QApplication and fixes the result; a later change of the
    // application's font has no effect here.
    static const QFont font = FitDialogFont(QApplication::font());
    return font;
}

QSize TemplateClientSize()
{
    return QSize(DialogUnitsToPixelsX(500), DialogUnitsToPixelsY(300));
}

MainWindowLayout TemplateLayout()
{
    MainWindowLayout layout;
    layout.browser = DialogUnitsToPixels(QRect(0, 0, 500, 280));
    // Bitmap controls take the size of their bitmap.
    layout.serviceLogo = QRect(QPoint(DialogUnitsToPixelsX(0), DialogUnitsToPixelsY(281)), kLogoSize);
    // 43 units round to 65 pixels, the width of the logo before it, so the two logos touch.
    layout.operatorLogo = QRect(QPoint(DialogUnitsToPixelsX(43), DialogUnitsToPixelsY(281)), kLogoSize);
    layout.statusText = DialogUnitsToPixels(QRect(103, 287, 165, 13));
    return layout;
}

MainWindowLayout LayOutForClientSize(const QSize& client, const MainWindowLayout& current)
{
    MainWindowLayout layout = current;
    const int rowHeight = current.serviceLogo.height();
    const int bottom = client.height();

    // A client height of 488 with a 32 pixel row and the browser at y 0 leaves 488 - 32 - 3 = 453.
    // A window too low for the row gets height 0, not a negative one.
    const int browserHeight = std::max(0, bottom - rowHeight - kBrowserGap - current.browser.y());
    layout.browser = QRect(current.browser.topLeft(), QSize(client.width(), browserHeight));

    layout.serviceLogo.moveTopLeft(QPoint(current.serviceLogo.x(), bottom - current.serviceLogo.height()));
    layout.operatorLogo.moveTopLeft(
        QPoint(layout.serviceLogo.x() + layout.serviceLogo.width(), bottom - current.operatorLogo.height()));
    // Reads the operator logo's new place, so it must come after that move: 65 + 65 + 10 = 140
    // when the service logo starts at 0.
    layout.statusText.moveTopLeft(QPoint(layout.operatorLogo.x() + layout.operatorLogo.width() + kStatusIndent,
                                         bottom - current.statusText.height()));
    return layout;
}
