#pragma once
// Geometry of the main window: the dialog template's places in pixels, and
// the rule that keeps the status line at the bottom when the window is
// resized.
#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units, as the templates are drawn in: one horizontal unit is a
// quarter of the dialog font's base width, one vertical unit an eighth of
// its base height, rounded to the nearest pixel (halves away from zero).
// So the windows keep their arrangement and grow with the user's font.
// The template's own font ("MS Shell Dlg", 8 points at 96 dpi) has base
// units of 6 by 13 pixels.
inline constexpr QSize kTemplateBaseUnits{6, 13};
int DialogUnitsToPixelsX(int units, int baseX);
int DialogUnitsToPixelsY(int units, int baseY);
QRect DialogUnitsToPixels(const QRect& units, const QSize& base);
// With the base units of DialogFont().
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
QRect DialogUnitsToPixels(const QRect& units);

// The dialog base units of a font, measured as the platform measures its
// dialog font: the average width of the letters A-Z and a-z, rounded, and
// the height of a line.
QSize DialogBaseUnitsOf(const QFont& font);
// The font of every window laid out in dialog units: the application's, at
// the size the user chose.
QFont DialogFont();
QSize DialogBaseUnits();

// The distance between the browser and the status line.
inline constexpr int kBrowserGap = 3;
// The distance between the operator logo and the status text.
inline constexpr int kStatusIndent = 10;
// The logos' size in pixels.
inline constexpr QSize kLogoSize{65, 32};

struct MainWindowLayout {
    QRect browser;
    QRect serviceLogo;
    QRect operatorLogo;
    QRect statusText;

    bool operator==(const MainWindowLayout&) const = default;
};

// The client area of template 102 and its controls' places.
QSize TemplateClientSize(const QSize& base = DialogBaseUnits());
MainWindowLayout TemplateLayout(const QSize& base = DialogBaseUnits());

// The places after the client area took the given size: the browser keeps
// its top-left corner and spans the full width down to kBrowserGap pixels
// above a row as high as the service logo at the bottom; the service logo
// keeps its left edge, the operator logo follows it, the status text starts
// kStatusIndent pixels after the operator logo; all three sit on the bottom
// edge. No control changes its size except the browser.
MainWindowLayout LayOutForClientSize(const QSize& client, const MainWindowLayout& current);
