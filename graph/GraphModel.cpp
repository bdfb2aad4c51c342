// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/GraphModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>

namespace zelt {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The date and time layout "YYYY/MM/DD hh:mm:ss.mmm," that a sample line
// carries; the year is not read.
bool hasSampleLayout(QByteArrayView line)
{
    // The layout reaches index 23, the comma after the milliseconds, so a shorter line cannot
    // carry it.
    if (line.size() < 24)
        return false;
    // These are the indexes of the month, day, hour, minute and second digit pairs and of the
    // three millisecond digits; index 4 and the year before it are not checked.
    static const int digits[] = {5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
    for (int i : digits)
        if (!isDigit(line[i]))
            return false;
    return line[7] == '/' && line[10] == ' ' && line[13] == ':' && line[16] == ':' && line[19] == '.' &&
           line[23] == ',';
}

// Characters pos .. pos + n - 1 of text, as far as text reaches.
QByteArrayView part(QByteArrayView text, qsizetype pos, qsizetype n = -1)
{
    // Empty when pos lies outside text; an n below 0 or past the end takes the rest of text.
    if (pos >= text.size() || pos < 0)
        return {};
    const qsizetype left = text.size() - pos;
    return text.sliced(pos, n < 0 || n > left ? left : n);
}

// Reads the digits at at and at + 1 without checking them, so callers pass only places that
// hasSampleLayout or a digit test has confirmed.
int twoDigits(QByteArrayView text, int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

// Skips leading spaces, takes one optional sign, then digits up to the first other character; no
// digits gives 0 and the magnitude stops at 2147483647, so "  -12x" reads as -12 and a long run of
// digits cannot overflow.
int readWholeNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 2147483647);
    return static_cast<int>(negative ? -value : value);
}

// Rebuilds every column of t, so nothing of an earlier parse is left: columns get at least
// kMinRows entries, rows that are no sample keep zeros and a false flag, and the next and previous
// sample links are filled in one walk from firstRow.
void parseRecording(const ByteLines& lines, int count, GraphSampleTable& t)
{
    const int rows = std::max(count, GraphSampleTable::kMinRows);
    t.lines = lines;
    t.timeMs.assign(rows, 0);
    for (auto* column : {&t.x, &t.y, &t.z, &t.temperature, &t.humidity})
        column->assign(rows, 0);
    t.sample.assign(rows, false);
    t.nextSample.assign(rows, -1);
    t.previousSample.assign(rows, -1);
    t.backStepCount = 0;
    t.firstText.clear();
    t.lastText.clear();

    // The last three of the count lines are never parsed, and neither are rows past the lines held
    // or the table's size.
    const int end = std::min({count - 3, lines.size(), rows});
    // With nothing to parse, lastRow falls to firstRow - 1, so loops from firstRow to lastRow run
    // zero times.
    t.lastRow = std::max(t.firstRow, end) - 1;
    std::int64_t dayOffset = 0;
    int previousDay = -1;
    std::int64_t previousTime = 0;
    int previousRow = -1;
    QByteArrayView lastSampleText;
    for (int i = t.firstRow; i < end; ++i) {
        const QByteArrayView line = lines.view(i);
        t.previousSample[i] = previousRow;
        // A marker or other line takes the time of the sample before it (0 before the first),
        // which keeps the time column free of gaps for nearestSample's search.
        if (!hasSampleLayout(line)) {
            t.timeMs[i] = previousTime;
            continue;
        }
        // From here on, offsets count from the month: day at 3, hours at 6, minutes at 9, seconds
        // at 12, milliseconds at 15 and the fields at 19.
        const QByteArrayView r = part(line, 5);
        const int day = twoDigits(r, 3);
        // Any change of the day number adds exactly one day: 23:59:59.900 followed by 00:00:00.100
        // on the next day gives 86399900 and then 86400100. A jump of several days, or a day
        // number going back, still adds one.
        if (previousDay >= 0 && day != previousDay)
            dayOffset += 86400000;
        previousDay = day;
        if (t.firstText.isEmpty())
            t.firstText = QString::fromLatin1(part(r, 0, 14));
        // 01:02:03.456 gives 3 * 1000 + 456 + 2 * 60000 + 1 * 3600000 = 3723456 ms before the day
        // offset.
        t.timeMs[i] = twoDigits(r, 12) * 1000 + readWholeNumber(part(r, 15, 3)) + twoDigits(r, 9) * 60000 +
                      twoDigits(r, 6) * 3600000LL + dayOffset;
        // Counts each sample that is earlier than the sample before it; nearestSample uses its
        // binary search only while this stays 0.
        if (previousRow >= 0 && t.timeMs[i] < previousTime)
            ++t.backStepCount;
        previousTime = t.timeMs[i];
        t.sample[i] = true;
        // Every row since the last sample (markers included) leads to this one.
        for (int k = std::max(previousRow, t.firstRow); k < i; ++k)
            t.nextSample[k] = i;
        previousRow = i;

        lastSampleText = part(r, 0, 14);
        std::int32_t* columns[] = {&t.x[i], &t.y[i], &t.z[i], &t.temperature[i], &t.humidity[i]};
        // Up to five comma-separated numbers follow, in the order x, y, z, temperature, humidity;
        // each is read from at most seven characters, and fields the line lacks stay 0.
        const QByteArrayView fields = part(r, 19);
        qsizetype pos = 0;
        for (int f = 0; f < 5 && pos <= fields.size(); ++f) {
            qsizetype comma = fields.indexOf(',', pos);
            if (comma < 0)
                comma = fields.size();
            *columns[f] = readWholeNumber(part(fields, pos, std::min<qsizetype>(comma - pos, 7)));
            pos = comma + 1;
        }
    }
    // Empty when the recording has no sample.
    t.lastText = QString::fromLatin1(lastSampleText);

    // One block for each whole run of kBlockRows rows; rows after the last whole block belong to
    // none.
    t.blocks.assign(static_cast<size_t>(rows / GraphSampleTable::kBlockRows), GraphSampleTable::Block{});
    for (size_t b = 0; b < t.blocks.size(); ++b) {
        GraphSampleTable::Block& block = t.blocks[b];
        const int first = static_cast<int>(b) * GraphSampleTable::kBlockRows;
        const int last = first + GraphSampleTable::kBlockRows - 1;
        // A block reaching outside the parsed rows keeps its default values.
        if (first < t.firstRow || last > t.lastRow)
            continue;
        // low and high are indexed in this order, temperature first, not in the order the line
        // carries the fields.
        const std::vector<std::int32_t>* columns[5] = {&t.temperature, &t.humidity, &t.x, &t.y, &t.z};
        bool clean = true;
        int withHumidity = 0;
        for (int k = first; k <= last && clean; ++k) {
            // A block is clean only when every row is a sample whose time neither falls nor jumps
            // by kTraceGapMs or more. The loop stops at the first row that fails, so withHumidity
            // then counts fewer than kBlockRows rows.
            clean = t.sample[k] && (k == first || (t.timeMs[k] >= t.timeMs[k - 1] && t.timeMs[k] - t.timeMs[k - 1] < kTraceGapMs));
            withHumidity += t.humidity[k] != 0 ? 1 : 0;
            if (k > first)
                block.longestStepMs = std::max(block.longestStepMs, t.timeMs[k] - t.timeMs[k - 1]);
        }
        // A block where some rows carry humidity and others do not is never clean, and humidity is
        // set only when all rows carry it.
        block.clean = clean && (withHumidity == 0 || withHumidity == GraphSampleTable::kBlockRows);
        block.humidity = withHumidity == GraphSampleTable::kBlockRows;
        for (int c = 0; c < 5; ++c) {
            // Covers every row of the block, so in a block that is not clean the zeros of
            // non-sample rows take part.
            const auto range = std::minmax_element(columns[c]->begin() + first, columns[c]->begin() + last + 1);
            block.low[c] = *range.first;
            block.high[c] = *range.second;
        }
    }
}

// The 18 characters after the first five, "MM/DD hh:mm:ss.mmm" in the sample layout, or empty for
// a row that is no sample.
QByteArray GraphSampleTable::timeText(int row) const
{
    if (!isSample(row))
        return {};
    return part(lines.view(row), 5, 18).toByteArray();
}

// Returns the sample row whose time lies nearest to timeMs, or -1 when the table has no rows.
int nearestSample(const GraphSampleTable& t, std::int64_t timeMs)
{
    if (!t.hasRows())
        return -1;
    int best = -1;
    std::int64_t bestDistance = 0;
    // Ignores -1 and non-sample rows, and on an equal distance keeps the lower row.
    const auto consider = [&](int row) {
        if (row < 0 || !t.isSample(row))
            return;
        const std::int64_t d = std::abs(t.timeMs[row] - timeMs);
        if (best < 0 || d < bestDistance || (d == bestDistance && row < best)) {
            best = row;
            bestDistance = d;
        }
    };
    if (t.backStepCount == 0) {
        // Rows that are no sample carry the time of the sample before them,
        // so the times never fall: the first row at or after timeMs and the
        // sample before it are the candidates.
        const auto begin = t.timeMs.begin() + t.firstRow;
        const auto end = t.timeMs.begin() + t.lastRow + 1;
        // lower_bound needs the times in order, which backStepCount == 0 ensures. Example: samples
        // at rows 5 (100 ms) and 7 (200 ms) with a marker at row 6 carrying 100. For timeMs 150
        // the search finds row 7 at distance 50, row 6 leads back to row 5 at the same distance,
        // and row 5 wins as the lower.
        const int at = static_cast<int>(std::lower_bound(begin, end, timeMs) - t.timeMs.begin());
        if (at <= t.lastRow)
            consider(t.isSample(at) ? at : t.nextSample[at]);
        consider(at - 1 >= t.firstRow ? (t.isSample(at - 1) ? at - 1 : t.previousSample[at - 1]) : -1);
        // Equal times before the one found: the earliest of them.
        while (best > t.firstRow && t.previousSample[best] >= 0 && t.timeMs[t.previousSample[best]] == t.timeMs[best])
            best = t.previousSample[best];
        return best;
    }
    // With any back step the times are out of order, so every row is tried.
    for (int row = t.firstRow; row <= t.lastRow; ++row)
        consider(row);
    return best;
}

// The rows with the earliest and the latest time: the first of equal earliest times and the last
// of equal latest ones, or {-1, -1} when there is no sample.
std::pair<int, int> sampleTimeExtremes(const GraphSampleTable& t)
{
    int first = -1, last = -1;
    for (int row = t.firstRow; row <= t.lastRow; ++row) {
        if (!t.isSample(row))
            continue;
        if (first < 0 || t.timeMs[row] < t.timeMs[first])
            first = row;
        if (last < 0 || t.timeMs[row] >= t.timeMs[last])
            last = row;
    }
    return {first, last};
}

// The '@' must lie at index 4 to 19. The number is read from the three characters starting four
// past it and must begin with a digit; no '@', no digit or a value of 0 or below keeps current.
int countsPerGFromHeader(QByteArrayView line0, int current)
{
    const qsizetype at = part(line0, 0, 50).indexOf('@', 4);
    if (at < 0 || at >= 20)
        return current;
    const QByteArrayView number = part(line0, at + 4, 3);
    if (number.isEmpty() || !isDigit(number[0]))
        return current;
    const int value = readWholeNumber(number);
    return value > 0 ? value : current;
}

// Only a line whose comma sits at 24 instead of 23 is changed, and both rewrites take one
// character out before the comma so it comes to 23; any other line comes back as it was.
QByteArray graphRecordLine(QByteArrayView line)
{
    QByteArray out = line.toByteArray();
    if (out.size() <= 24 || out[24] != ',')
        return out;
    const auto digitsAt = [&out](std::initializer_list<int> positions) {
        for (int i : positions)
            if (!isDigit(out[i]))
                return false;
        return true;
    };
    if (out[19] == '.' && digitsAt({20, 21, 22, 23})) {
        // A four-digit fraction: the character at index 22 goes, so the
        // line keeps its comma at index 23 as a three-digit one has it.
        out.remove(22, 1);
    } else if (out[13] == ':' && out[16] == ':' && out[20] == '.' && digitsAt({11, 12, 14, 15, 17, 18, 19, 21, 22, 23})) {
        // A capture listing counts its seconds on past 99 ("09:00:125.005"):
        // they are carried into the minutes and hours (hours may pass 23,
        // which keeps the time running on past midnight).
        const int seconds = (out[17] - '0') * 100 + (out[18] - '0') * 10 + (out[19] - '0');
        // The overflow of the seconds is carried: 125 seconds at 00 minutes gives 2 minutes and 5
        // seconds.
        const int minutes = twoDigits(out, 14) + seconds / 60;
        // Capped at 99 so the hours keep two digits and the rewritten line keeps its length.
        const int hours = std::min(99, twoDigits(out, 11) + minutes / 60);
        const QByteArray time = QStringLiteral("%1:%2:%3")
                                    .arg(hours, 2, 10, QLatin1Char('0'))
                                    .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                    .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        // The nine characters hh:mm:sss become eight, so the '.' moves to 19 and the comma to 23.
        out.replace(11, 9, time);
    }
    return out;
}

// True exactly when graphRecordLine would alter the line; the size and comma test spares a copy of
// every other line.
bool needsGraphRewrite(QByteArrayView line)
{
    // Only a line with its comma at index 24 can change.
    return line.size() > 24 && line[24] == ',' && graphRecordLine(line) != line;
}

// Gives the zoom settings for a time base list text; every item has 10 as its third value, and a
// text not in the table gives nullopt.
std::optional<TimeBaseItem> timeBaseItem(const QString& item)
{
    struct Row {
        const char* text;
        int value;
        int numerator;
    };
    static const Row rows[] = {
        {"0.01秒", 100, 100},  {"0.1秒", 1000, 100},     {"0.2秒", 2000, 100},     {"0.5秒", 5000, 100},
        {"秒", 10000, 100},    {"10秒", 1000, 1},        {"30秒", 3000, 1},        {"分", 6000, 1},
        {"10分", 60000, 1},    {"30分", 180000, 1},      {"時間", 360000, 1},      {"2時間", 720000, 1},
        {"3時間", 1080000, 1}, {"6時間", 2160000, 1},    {"12時間", 4320000, 1},   {"日", 8640000, 1},
    };
    for (const Row& row : rows)
        if (item == QString::fromUtf8(row.text))
            return TimeBaseItem{row.value, row.numerator, 10};
    return std::nullopt;
}

// Labels v counts with the sign turned over; quotient truncates toward 0. With countsPerG 100, v =
// -150 gives 1 and a fraction of 50 * 10 = 500 cut to "50", so "1.50G". v = 50 gives a quotient of
// 0, which has lost the sign, so "-" is added: "-0.50G". At 10 counts per G or fewer, only whole G
// are shown.
QString gLabel(int v, int countsPerG)
{
    const int s = std::max(1, countsPerG);
    const int quotient = -v / s;
    if (s <= 10)
        return QString::number(quotient) + QLatin1Char('G');
    const QString fraction = QString::number((std::abs(v) % s) * (1000 / s)).left(2);
    const QString sign = quotient == 0 && v > 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(quotient) + QLatin1Char('.') + fraction + QLatin1Char('G');
}

// Shows v with its sign turned over, as gLabel does.
QString temperatureLabel(int v)
{
    return QString::number(-v) + QString::fromUtf8("℃");
}

// Walks rows start to end - 1, clamped to the table, on the chosen axis (1 y, 2 z, any other x),
// skipping rows that are no sample. With no sample, only meanNote and statsMean are set, and the
// count, maximum and minimum keep what stats held.
void computeIntervalStats(const GraphSampleTable& t, int start, int end, int axis, const QString& meanOverride,
                          IntervalStats& stats)
{
    const std::vector<std::int32_t>& values = axis == 1 ? t.y : axis == 2 ? t.z : t.x;
    std::int64_t sum = 0;
    int n = 0;
    int maxA = 0;
    int minA = 0;
    const int from = std::max(start, 0);
    const int to = std::min(end, t.rows());
    for (int k = from; k < to; ++k) {
        if (!t.sample[k])
            continue;
        // Values are kept in hundredths and clamped so the product fits an int.
        const int a = static_cast<int>(std::clamp<std::int64_t>(100LL * values[k], -2147483600LL, 2147483600LL));
        if (n == 0)
            maxA = minA = a;
        maxA = std::max(maxA, a);
        minA = std::min(minA, a);
        sum += a;
        ++n;
    }
    bool overrideOk = true;
    int overrideValue = 0;
    // "VOID" means no mean was given; any other text must parse as an integer, or meanNote says it
    // was ignored.
    if (meanOverride != QStringLiteral("VOID"))
        overrideValue = meanOverride.trimmed().toInt(&overrideOk);
    stats.meanNote = overrideOk ? QString()
                                : QCoreApplication::translate("zelt", "平均値指定 \"%1\" は整数でないため無視").arg(meanOverride);
    stats.statsMean = 0;
    if (n <= 0)
        return;
    // The division truncates: samples 3 and 4 give 300 and 400, a mean of 350, and statsMean 3.
    int mean = static_cast<int>(sum / n);
    // A given mean from -19 to 19 replaces the computed one; one outside that range is dropped
    // without a note.
    if (meanOverride != QStringLiteral("VOID") && overrideOk && overrideValue > -20 && overrideValue < 20)
        mean = 100 * overrideValue;
    stats.statsCount = n;
    stats.statsMax = maxA / 100;
    stats.statsMin = minA / 100;
    stats.statsMean = mean / 100;
}

// Converts the image's pixels, taken at 96 per inch, to device dots and shrinks them to fit the
// page when larger; an empty page or a non-positive size returns the converted size. Example: 960
// x 480 at 600 dpi is 6000 x 3000; on a 4800 x 6000 page, 6000 * 6000 >= 3000 * 4800, so the width
// limits it to 4800 x 2400.
QSize printedSize(QSize image, int dpiX, int dpiY, QSize page)
{
    const std::int64_t w = std::int64_t(image.width()) * dpiX / 96;
    const std::int64_t h = std::int64_t(image.height()) * dpiY / 96;
    if (page.isEmpty() || w <= 0 || h <= 0 || (w <= page.width() && h <= page.height()))
        return QSize(static_cast<int>(w), static_cast<int>(h));
    // Scale by the tighter of the two limits: w / h stays as it was.
    if (w * page.height() >= h * page.width())
        return QSize(page.width(), static_cast<int>(h * page.width() / w));
    return QSize(static_cast<int>(w * page.height() / h), page.height());
}

// Gathers the sample rows of first .. last inside the parsed range in G (counts divided by
// countsPerG, at least 1), with their times and row numbers; an interval without samples returns
// count 0 and the rest as default.
IntervalAnalysis analyseInterval(const GraphSampleTable& t, int first, int last, int countsPerG)
{
    IntervalAnalysis r;
    const double perG = std::max(1, countsPerG);
    std::vector<double> values[3];
    std::vector<std::int64_t> times;
    std::vector<int> rows;
    for (int k = std::max(first, t.firstRow); k <= std::min(last, t.lastRow); ++k) {
        if (!t.isSample(k))
            continue;
        values[0].push_back(t.x[k] / perG);
        values[1].push_back(t.y[k] / perG);
        values[2].push_back(t.z[k] / perG);
        times.push_back(t.timeMs[k]);
        rows.push_back(k);
    }
    r.count = rows.size();
    if (rows.empty())
        return r;
    r.firstRow = rows.front();
    r.lastRow = rows.back();
    for (int a = 0; a < 3; ++a)
        r.axis[a] = seriesStats(values[a].data(), values[a].size());
    const MagnitudePeak peak = magnitudePeak(values[0].data(), values[1].data(), values[2].data(), rows.size());
    r.peakMagnitude = peak.value;
    // magnitudePeak indexes the gathered samples, so rows maps its index back to a table row.
    r.peakMagnitudeRow = peak.index >= 0 ? rows[static_cast<size_t>(peak.index)] : -1;
    r.intervalSeconds = regularSamplingInterval(times.data(), times.size());
    // The spectra are computed only when regularSamplingInterval yields an interval for the
    // gathered times.
    if (r.intervalSeconds)
        for (int a = 0; a < 3; ++a)
            r.spectrum[a] = amplitudeSpectrum(values[a].data(), values[a].size(), *r.intervalSeconds);
    return r;
}

}  // namespace zelt
