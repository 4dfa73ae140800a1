#pragma once
// Geometry of the main window: the dialog template's places in pixels, and
// the rule that keeps the status line at the bottom when the window is
// resized.
#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units of the template's font ("MS Shell Dlg", 8 points) at 96 dpi:
// the dialog base units are 6 pixels across and 13 down, one horizontal
// dialog unit is a quarter of the first and one vertical unit an eighth of
// the second, rounded to the nearest pixel (halves away from zero).
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
QRect DialogUnitsToPixels(const QRect& units);

// The dialog base units of a font, measured as the platform measures its
// dialog font: the average width of the letters A-Z and a-z, rounded, and
// the height of a line.
QSize DialogBaseUnitsOf(const QFont& font);
// The font of every window laid out in dialog units: the application's font
// family, or its condensed face, at the largest pixel size whose base units
// stay within kDialogBaseUnitX by kDialogBaseUnitY, so that each text has
// the room the templates planned for it. Made once.
QFont DialogFont();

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
QSize TemplateClientSize();
MainWindowLayout TemplateLayout();

// The places after the client area took the given size: the browser keeps
// its top-left corner and spans the full width down to kBrowserGap pixels
// above a row as high as the service logo at the bottom; the service logo
// keeps its left edge, the operator logo follows it, the status text starts
// kStatusIndent pixels after the operator logo; all three sit on the bottom
// edge. No control changes its size except the browser.
MainWindowLayout LayOutForClientSize(const QSize& client, const MainWindowLayout& current);
