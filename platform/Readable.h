// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours that stay readable on whatever background the desktop's palette
// gives, and labels that stay readable in whatever font it gives.
#include "platform/Colours.h"

#include <QColor>

class QLabel;
class QWidget;

namespace zelt {

// Shows a label's text in the colour given where the label's background
// lets it read as text, else in the nearest colour that does; again
// whenever the palette changes.
void keepTextReadable(QLabel* label, const QColor& colour);

// A window of fixed layout keeps its labels readable in any font: a label
// whose text is wider or taller than its place grows into the free room
// beside it (up to half way to a neighbouring label, up to any other
// control or the window's edge); where the room is not wide enough it shows
// its text elided, whole in its tooltip (above a tooltip of the window's
// own), and where it is not tall enough it takes a smaller font, down to
// 60 %. Its push buttons likewise: a caption wider than its button grows
// the button into the room beside it that no other control holds, and what
// still does not fit is painted elided, the whole caption in the tooltip;
// the caption itself (the button's text) stays as it is. Applies to every
// label and button of the window, now and whenever a text, the font or the
// window's size changes.
void fitLabelsToText(QWidget* window);

}  // namespace zelt
