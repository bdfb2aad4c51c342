// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PeriodicTimer.h"

namespace zelt {

PeriodicTimer::PeriodicTimer(int intervalMs, QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &PeriodicTimer::timeout);
    setInterval(intervalMs);
}

void PeriodicTimer::setInterval(int ms)
{
    // A negative interval counts as 0, that is, stopped.
    if (ms < 0)
        ms = 0;
    // Skips only when nothing would change; calling start() again would restart a running tick's
    // period.
    if (ms == interval_ && (ms == 0 || timer_.isActive()))
        return;
    interval_ = ms;
    if (ms == 0)
        timer_.stop();
    else
        timer_.start(ms);
}

}  // namespace zelt
