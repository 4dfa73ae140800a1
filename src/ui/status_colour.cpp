/*
 * Picks a text colour by stepping HSL lightness until its contrast with the background suffices.
 * The contrast comes from relative luminance, a weighted sum of linearised sRGB channels.
 */
#include "ui/status_colour.h"

#include <cmath>

namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) + 0.0722 * Linear(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StatusTextColour(bool isOnline, const QColor& background)
{
    const int hue = isOnline ? 120 : 240;
    // Away from the background's lightness, one step at a time from the pure hue.
    const bool darkBackground = Luminance(background) < 0.18;
    // At luminance 0.18 white gives 1.05 / 0.23 = 4.57 and black 0.23 / 0.05 = 4.6, so either
    // direction reaches 4.5 before the lightness runs out.
    const int step = darkBackground ? 1 : -1;
    QColor colour = QColor::fromHsl(hue, 255, 128);
    for (int lightness = 128; lightness >= 0 && lightness <= 255; lightness += step) {
        colour = QColor::fromHsl(hue, 255, lightness);
        if (ContrastRatio(colour, background) >= kStatusContrast)
            return colour;
    }
    return colour;
}
