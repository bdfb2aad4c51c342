// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours that stay readable on whatever background they are drawn on: on
// the screen (the desktop's palette) or on paper.
#include <QColor>

namespace zelt {

// The contrast of two colours as accessibility guidelines measure it:
// (L1 + 0.05) / (L2 + 0.05) of their relative luminances, from 1 to 21.
// Text wants 4.5 or more, lines and marks 3 or more.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLineContrast = 3.0;

// Whether white stands out from the background more than black does.
bool isDarkBackground(const QColor& background);

// The colour itself where it stands out from the background by the ratio;
// else the colour moved towards white (dark background) or black (light
// one) by the least step that reaches the ratio.
QColor readableOn(const QColor& colour, const QColor& background, double ratio);

// a and b mixed: t = 0 gives a, t = 1 gives b.
QColor mixColours(const QColor& a, const QColor& b, double t);

}  // namespace zelt
