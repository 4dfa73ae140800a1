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

int DialogUnitsToPixelsX(int units, int baseX)
{
    return MulDiv(units, baseX, 4);
}

int DialogUnitsToPixelsY(int units, int baseY)
{
    return MulDiv(units, baseY, 8);
}

QRect DialogUnitsToPixels(const QRect& units, const QSize& base)
{
    return QRect(DialogUnitsToPixelsX(units.x(), base.width()), DialogUnitsToPixelsY(units.y(), base.height()),
                 DialogUnitsToPixelsX(units.width(), base.width()),
                 DialogUnitsToPixelsY(units.height(), base.height()));
}

int DialogUnitsToPixelsX(int units)
{
    return DialogUnitsToPixelsX(units, DialogBaseUnits().width());
}

int DialogUnitsToPixelsY(int units)
{
    return DialogUnitsToPixelsY(units, DialogBaseUnits().height());
}

QRect DialogUnitsToPixels(const QRect& units)
{
    return DialogUnitsToPixels(units, DialogBaseUnits());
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

QFont DialogFont()
{
    return QApplication::font();
}

QSize DialogBaseUnits()
{
    return DialogBaseUnitsOf(DialogFont());
}

QSize TemplateClientSize(const QSize& base)
{
    return QSize(DialogUnitsToPixelsX(500, base.width()), DialogUnitsToPixelsY(300, base.height()));
}

MainWindowLayout TemplateLayout(const QSize& base)
{
    MainWindowLayout layout;
    layout.browser = DialogUnitsToPixels(QRect(0, 0, 500, 280), base);
    // Bitmap controls take the size of their bitmap.
    layout.serviceLogo =
        QRect(QPoint(DialogUnitsToPixelsX(0, base.width()), DialogUnitsToPixelsY(281, base.height())), kLogoSize);
    layout.operatorLogo =
        QRect(QPoint(DialogUnitsToPixelsX(43, base.width()), DialogUnitsToPixelsY(281, base.height())), kLogoSize);
    layout.statusText = DialogUnitsToPixels(QRect(103, 287, 165, 13), base);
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
