// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/Statistics.h"

#include "data/TForm4.h"
#include "platform/PeriodicTimer.h"
#include "shell/SharedState.h"

#include <QCoreApplication>
#include <QLabel>
#include <cstdlib>

namespace zelt {

const char kMaxLineFormat[] = QT_TRANSLATE_NOOP("zelt", "●最大値  : %c%2d.%3sg    (%d)dgt");
const char kMinLineFormat[] = QT_TRANSLATE_NOOP("zelt", "●最小値  : %c%2d.%3sg    (%d)dgt");
const char kMeanLineFormat[] = QT_TRANSLATE_NOOP("zelt", "●平均値  : %c%2d.%3sg    (%d)dgt");

namespace {

// The start and end lines keep the graph's words ("開始:", "終了:") in
// front of the time; the window shows them in its language.
QString stampLine(const QString& text)
{
    for (const char* word : {QT_TRANSLATE_NOOP("zelt", "開始:"), QT_TRANSLATE_NOOP("zelt", "終了:")}) {
        const QString source = QString::fromUtf8(word);
        if (text.startsWith(source))
            return QCoreApplication::translate("zelt", word) + text.mid(source.size());
    }
    return text;
}

}  // namespace

QString gValueLine(const char* format, int value, int countsPerG)
{
    // A count of 0 (or less) would divide by zero; 1 count per G is the
    // plain reading.
    const long long c = countsPerG < 1 ? 1 : countsPerG;
    const long long a = std::llabs(static_cast<long long>(value));
    const char sign = value <= 0 ? '-' : ' ';
    const int whole = static_cast<int>(a / c);
    const long long fraction = (a % c) * (1000 / c);
    const char digits[4] = {static_cast<char>('0' + fraction / 100 % 10), static_cast<char>('0' + fraction / 10 % 10),
                            static_cast<char>('0' + fraction % 10), '\0'};
    return QString::asprintf(format, sign, whole, digits, value);
}

QString sampleCountLine(int count)
{
    return QCoreApplication::translate("zelt", "●データ数  : %1個").arg(count);
}

StatisticsFeature::StatisticsFeature(TForm4& form, const SharedState& shared) : QObject(&form), f_(form), shared_(shared)
{
    connect(f_.Timer1, &PeriodicTimer::timeout, this, [this] { Timer1Timer(); });
}

void StatisticsFeature::Timer1Timer()
{
    const IntervalStats& s = f_.intervalStats;
    const int c = shared_.countsPerG;
    // The lines in the window's language (the timer shows a change of
    // language at its next tick).
    const auto line = [](const char* format, int value, int countsPerG) {
        return gValueLine(QCoreApplication::translate("zelt", format).toUtf8().constData(), value, countsPerG);
    };
    f_.Label1->setText(stampLine(s.statsStartText));
    f_.Label2->setText(stampLine(s.statsEndText));
    f_.Label3->setText(line(kMaxLineFormat, s.statsMax, c));
    f_.Label4->setText(line(kMinLineFormat, s.statsMin, c));
    f_.Label7->setText(line(kMeanLineFormat, s.statsMean, c));
    f_.Label5->setText(sampleCountLine(s.statsCount));
    f_.Label8->setText(s.meanNote);
}

}  // namespace zelt
