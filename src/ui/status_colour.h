#pragma once
// The status text's colour: green while online, blue otherwise, in a shade
// that reads on the window's background in light and dark themes.
#include <QColor>

// The contrast of two colours as the web's accessibility guidelines
// measure it, from 1 (equal) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The smallest contrast a text of the status line keeps.
inline constexpr double kStatusContrast = 4.5;

// The status hue (green online, blue otherwise) at the lightness nearest to
// the pure hue that keeps kStatusContrast on the background: darker on a
// light background, lighter on a dark one.
QColor StatusTextColour(bool isOnline, const QColor& background);
