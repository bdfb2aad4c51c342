// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgressSteps.h"

#include <QProgressBar>
#include <algorithm>

namespace zelt {

bool changesShownProgress(const QProgressBar& bar, int value)
{
    const int current = bar.value();
    if (value == current)
        return false;
    const int lo = bar.minimum();
    const int hi = bar.maximum();
    if (value < lo || value > hi)
        return false;  // the bar would ignore it
    const qint64 range = static_cast<qint64>(hi) - lo;
    if (range <= 0 || current < lo || current > hi || value == hi)
        return true;  // a reset bar, or the end
    // The widest the filled part can be: the bar's width (its frame and the
    // text beside it only narrow it).
    const qint64 width = std::max(bar.width(), 1);
    const auto pixels = [&](int v) { return (static_cast<qint64>(v) - lo) * width / range; };
    const auto percent = [&](int v) { return (static_cast<qint64>(v) - lo) * 100 / range; };
    return pixels(value) != pixels(current) || percent(value) != percent(current);
}

void showProgress(QProgressBar& bar, int value)
{
    if (changesShownProgress(bar, value))
        bar.setValue(value);
}

}  // namespace zelt
