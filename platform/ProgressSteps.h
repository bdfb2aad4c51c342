// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A progress bar moved only when what it shows changes.
//
// Setting a bar's value lays out and shapes its text and may repaint it at
// once; a download or a capture that set it for every record or sample
// spent most of its time there. The bar shows its value as a filled width
// (pixels) and as a percentage: a new value that changes neither is not
// set. The last value of the range (the transfer complete) is always set.
class QProgressBar;

namespace zelt {

// True when the bar would show value differently from its current value
// (another filled width or another percentage), or value is its maximum
// and the bar is not there yet. False for a value outside the bar's range.
bool changesShownProgress(const QProgressBar& bar, int value);

// Sets value when changesShownProgress says so.
void showProgress(QProgressBar& bar, int value);

}  // namespace zelt
