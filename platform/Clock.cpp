// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <cmath>

namespace zelt {
namespace {
// Supplies the local time through a replaceable hook, which setClockForTests fills and localNow
// consults before the system clock. It also converts times to and from a double that counts days
// since 1899-12-30, whose fraction is the elapsed share of the day, and formats such a value as
// text.
std::function<QDateTime()>& clockHook()
{
    static std::function<QDateTime()> hook;
    return hook;
}
const QDate kEpoch(1899, 12, 30);
}  // namespace

QDateTime localNow()
{
    return clockHook() ? clockHook()() : QDateTime::currentDateTime();
}

void setClockForTests(std::function<QDateTime()> clock)
{
    clockHook() = std::move(clock);
}

double toDayValue(const QDateTime& t)
{
    const double days = static_cast<double>(kEpoch.daysTo(t.date()));
    // The time of day becomes a fraction: for 06:00, 21,600,000 ms / 86,400,000 = 0.25.
    return days + t.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

QDateTime fromDayValue(double days)
{
    // floor, not truncation, keeps the fraction in [0, 1) for negative values: -0.25 gives whole
    // -1 and fraction 0.75, which is 18:00 on 1899-12-29.
    const double whole = std::floor(days);
    // Rounding to whole milliseconds stops a fraction stored a hair low from losing a millisecond.
    const qint64 ms = std::llround((days - whole) * kMillisecondsPerDay);
    return QDateTime(kEpoch.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

QString formatDayValue(double days)
{
    return fromDayValue(days).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

}  // namespace zelt
