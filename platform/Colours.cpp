// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Colours.h"

#include <algorithm>
#include <cmath>

namespace zelt {

// Measures colour contrast as a ratio of relative luminances, and uses that measure to keep
// colours readable. contrastRatio builds on relativeLuminance, and isDarkBackground compares a
// background's contrast against white and black. readableOn moves a colour towards whichever of
// those two wins, searching the mixColours blend for the smallest shift that meets the target
// ratio.
double relativeLuminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    // Linearises an sRGB channel (0..1) before the channels are weighted.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter luminance goes on top, so the ratio runs from 1 for equal colours to 21 for
    // black against white, whatever the argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkBackground(const QColor& background)
{
    return contrastRatio(background, Qt::white) > contrastRatio(background, Qt::black);
}

QColor mixColours(const QColor& a, const QColor& b, double t)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    const auto mix = [t](double p, double q) { return p + (q - p) * t; };
    // Alpha is taken from a alone; only the colour channels are blended.
    return QColor::fromRgbF(static_cast<float>(mix(x.redF(), y.redF())), static_cast<float>(mix(x.greenF(), y.greenF())),
                            static_cast<float>(mix(x.blueF(), y.blueF())), static_cast<float>(x.alphaF()));
}

QColor readableOn(const QColor& colour, const QColor& background, double ratio)
{
    if (contrastRatio(colour, background) >= ratio)
        return colour;
    const QColor pole = isDarkBackground(background) ? QColor(Qt::white) : QColor(Qt::black);
    // Screens show 8 bits a channel: the colour is judged as it is shown.
    const auto shown = [&](double t) { return QColor::fromRgb(mixColours(colour, pole, t).rgba()); };
    // The contrast grows steadily on the way to the pole: halve the step.
    double lo = 0, hi = 1;
    // Sixteen halvings narrow t to 1/65536, finer than one 8-bit step of any channel.
    for (int i = 0; i < 16; ++i) {
        const double mid = (lo + hi) / 2;
        if (contrastRatio(shown(mid), background) >= ratio)
            hi = mid;
        else
            lo = mid;
    }
    const QColor result = shown(hi);
    // hi only ever holds a mix that reached the ratio, or 1 when none did; if even that fails, the
    // bare pole is returned.
    return contrastRatio(result, background) >= ratio ? result : pole;
}

}  // namespace zelt
