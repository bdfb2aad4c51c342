// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/ShockAnalysis.h"

#include "graph/FftwMemory.h"
#include "graph/GraphModel.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace zelt {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kDayMs = 86400000;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
int digitAt(QByteArrayView s, qsizetype i) { return s[i] - '0'; }
int twoDigits(QByteArrayView s, qsizetype i) { return digitAt(s, i) * 10 + digitAt(s, i + 1); }

// Days from 1970/01/01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counting the year from March puts the leap day last, so the day of the year is a linear
    // formula of month and day. Example 1970/01/01: y becomes 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    // Floor division, so a negative year still falls in the 400-year block below it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy grows linearly with d, so a day past the month's end rolls into the next month (April 31
    // gives the days of May 1) instead of failing.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil: 0 gives 1970/01/01 and −1 gives 1969/12/31. The year again runs
// from March, so January and February take the next year.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The year of the first line ("Start Year=2024 ...", "Start Time=2024/06/24 ..."), or 0.
int headerYear(QByteArrayView line0)
{
    // The four characters after the first '=' must all be digits; otherwise the result is 0.
    const qsizetype eq = line0.indexOf('=');
    if (eq < 0 || eq + 4 >= line0.size())
        return 0;
    for (qsizetype i = eq + 1; i < eq + 5; ++i)
        if (!isDecimalDigit(line0[i]))
            return 0;
    // "Start Year=2024": 2 × 1000 + 02 × 10 + 4 = 2024.
    return digitAt(line0, eq + 1) * 1000 + twoDigits(line0, eq + 2) * 10 + digitAt(line0, eq + 4);
}

// The number after "@1G=" anywhere in the first line (up to three digits), or
// 1. countsPerGFromHeader looks for the "@" among the first 20 characters
// only, where a download's header has it; a capture's "Start Time=" header
// has it further on.
int headerCountsPerG(QByteArrayView line0)
{
    const qsizetype at = line0.indexOf("@1G=");
    if (at < 0)
        return 1;
    // At most three characters are read, so "@1G=512" gives 512.
    const int value = readWholeNumber(line0.sliced(at + 4).first(std::min<qsizetype>(3, line0.size() - at - 4)));
    // A value that is not positive gives 1, so the divisions by countsPerG never divide by zero.
    return value > 0 ? value : 1;
}

// The year of a sample line: its four digits, or, for a line whose first
// byte is the backward-time mark (or anything but a digit), the last three
// digits on the thousands of the year before.
std::optional<int> lineYear(QByteArrayView line, int yearBefore)
{
    // Only positions 1 to 3 must be digits; the first byte may be anything.
    if (line.size() < 4 || !isDecimalDigit(line[1]) || !isDecimalDigit(line[2]) || !isDecimalDigit(line[3]))
        return std::nullopt;
    const int low = digitAt(line, 1) * 100 + twoDigits(line, 2);
    if (isDecimalDigit(line[0]))
        return digitAt(line, 0) * 1000 + low;
    // With no year before (0), the thousands are taken as 2000. Example: "?024/…" after 2024 gives
    // 2000 + 24 = 2024.
    const int base = yearBefore > 0 ? yearBefore - yearBefore % 1000 : 2000;
    return base + low;
}

// The date and time of a sample line, read as the graph window reads it
// after its rewriting of the line: "?YYY/MM/DD hh:mm:ss.mmm," as a download
// writes it; a four-digit fraction ("ss.mmmm,") loses its third digit; a
// capture's seconds of three digits ("mm:sss.mmm,") are carried into the
// minutes and hours. A capture's one-digit hour after a blank (" 9:") is
// taken as well. fieldsAt: where the values begin, after the comma.
struct SampleTime {
    // Passed on as the next line's yearBefore.
    int year = 0;
    // Milliseconds from 1970/01/01 of the calendar, with no time zone applied.
    std::int64_t ms = 0;
    qsizetype fieldsAt = 0;
};
std::optional<SampleTime> sampleTime(QByteArrayView line, int yearBefore)
{
    // Twenty-four bytes cover every fixed position read below. Longer forms are bounded by the
    // size checks in the fraction loop.
    if (line.size() < 24 || line[4] != '/' || line[7] != '/' || line[10] != ' ' || line[13] != ':' || line[16] != ':')
        return std::nullopt;
    for (int i : {5, 6, 8, 9, 12, 14, 15, 17, 18})
        if (!isDecimalDigit(line[i]))
            return std::nullopt;
    // A blank at 11 is a one-digit hour.
    if (!isDecimalDigit(line[11]) && line[11] != ' ')
        return std::nullopt;
    // Example: "…12:34:125.000," has seconds 125, and its point sits at 20 instead of 19.
    const bool digits = isDecimalDigit(line[19]);  // three digits of seconds
    const qsizetype point = digits ? 20 : 19;
    if (line[point] != '.')
        return std::nullopt;
    qsizetype end = point + 1;
    // At most four fraction digits are scanned. A fifth digit leaves end on a digit, not a comma,
    // so the line is refused.
    while (end < line.size() && end < point + 5 && isDecimalDigit(line[end]))
        ++end;
    const qsizetype fraction = end - point - 1;
    // Fewer than three fraction digits, or a four-digit fraction with three-digit seconds, refuses
    // the line.
    if (end >= line.size() || line[end] != ',' || fraction < 3 || (digits && fraction != 3))
        return std::nullopt;
    const std::optional<int> year = lineYear(line, yearBefore);
    if (!year)
        return std::nullopt;
    const unsigned month = static_cast<unsigned>(twoDigits(line, 5));
    const unsigned day = static_cast<unsigned>(twoDigits(line, 8));
    const int hour = (line[11] == ' ' ? 0 : digitAt(line, 11) * 10) + digitAt(line, 12);
    const int seconds = digits ? digitAt(line, 17) * 100 + twoDigits(line, 18) : twoDigits(line, 17);
    // ".1234" gives 12 × 10 + 4 = 124 ms; ".123" gives 123 ms.
    const int millis = fraction == 4 ? twoDigits(line, point + 1) * 10 + digitAt(line, point + 4)
                                     : digitAt(line, point + 1) * 100 + twoDigits(line, point + 2);
    SampleTime t;
    t.year = *year;
    // Month and day are clamped so 00 or 13 stays inside the calendar's range. Seconds above 59
    // are simply added as milliseconds, so 125 s adds 2 min 5 s.
    t.ms = daysFromCivil(*year, std::clamp(month, 1u, 12u), std::clamp(day, 1u, 31u)) * kDayMs + hour * 3600000LL +
           twoDigits(line, 14) * 60000LL + seconds * 1000LL + millis;
    // Past the comma that ends the fraction.
    t.fieldsAt = end + 1;
    return t;
}

// A decimal number between blanks ("21.3", " -1.2", "45"); NaN for anything
// else. Read without the C library, whose decimal point follows the locale.
// digits / 10^k is the double nearest the text, as a correct strtod gives.
double readDecimal(QByteArrayView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    // The sign is noted before it is skipped; a leading '+' is accepted as well.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::int64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        // More than 15 digits gives NaN. Fifteen digits stay below 2^53, so digits converts to a
        // double exactly. A second point, an inner blank or any other character also gives NaN.
        if (!isDecimalDigit(text[i]) || ++count > 15)
            return kNaN;
        digits = digits * 10 + digitAt(text, i);
        decimals += point ? 1 : 0;
    }
    // "", "-" and "." hold no digit and give NaN.
    if (count == 0)
        return kNaN;
    static const double powers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // "21.3": digits 213, decimals 1, 213 / 10 = 21.3; "-1.20" gives −120 / 100.
    const double value = static_cast<double>(digits) / powers[decimals];
    return negative ? -value : value;
}

// The comma-separated fields after the time of a sample line (from index 24).
struct LineFields {
    int count = 0;
    QByteArrayView field[5];
};
LineFields lineFields(QByteArrayView line, qsizetype pos)
{
    LineFields f;
    // pos may equal the size, so a line ending in a comma yields a last, empty field. Fields after
    // the fifth are not read.
    while (f.count < 5 && pos <= line.size()) {
        qsizetype comma = line.indexOf(',', pos);
        if (comma < 0)
            comma = line.size();
        f.field[f.count++] = line.sliced(pos, comma - pos);
        pos = comma + 1;
    }
    return f;
}

double humidityOf(const LineFields& f)
{
    if (f.count < 5)
        return kNaN;
    // An unreadable text gives NaN, which fails h > 0 and stays NaN.
    const double h = readDecimal(f.field[4]);
    return h > 0 ? h : kNaN;  // 0: the logger has no humidity sensor
}

// Callers pass an upper bound on the samples: the line count, the row range or the source's size.
void reserveAll(ShockData& d, std::size_t n)
{
    d.timeMs.reserve(n);
    for (auto* v : {&d.x, &d.y, &d.z, &d.temperature, &d.humidity})
        v->reserve(n);
    d.breakBefore.reserve(n);
    d.row.reserve(n);
}

// The median step (the lower middle one) and its tolerance, as
// regularSamplingInterval takes them; {0, 0} with fewer than two samples.
struct StepRule {
    double median = 0, tolerance = 0;
};
StepRule stepRule(const std::vector<std::int64_t>& t)
{
    if (t.size() < 2)
        return {};
    std::vector<std::int64_t> steps(t.size() - 1);
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        steps[i] = t[i + 1] - t[i];
    // Steps {10, 30, 10, 20} sort to {10, 10, 20, 30}; index (4 − 1) / 2 = 1 picks 10, the lower
    // middle.
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    const double median = static_cast<double>(*middle);
    // The tolerance is 1% of the median but at least 1 ms: a median of 10 ms gives 1 ms, and 1000
    // ms gives 10 ms.
    return {median, std::max(1.0, 0.01 * median)};
}


}  // namespace

// ---------------------------------------------------------------------------
// The data set

ShockReadResult readShockData(const ByteLines& lines)
{
    ShockReadResult result;
    const QByteArrayView line0 = lines.view(0);
    // A file of a single empty line counts as empty too.
    if (lines.empty() || (lines.size() == 1 && line0.isEmpty())) {
        result.error = QStringLiteral("the file is empty: it holds no recording");
        return result;
    }
    if (!line0.startsWith("Start")) {
        result.error = QStringLiteral("not a recording: its first line does not begin with \"Start\"");
        return result;
    }
    ShockData d;
    d.countsPerG = headerCountsPerG(line0);
    const double perG = d.countsPerG;
    // There are never more samples than lines, so the line count bounds every column.
    reserveAll(d, static_cast<std::size_t>(lines.size()));
    // Each sample line's year becomes the next line's yearBefore, so backward-time lines keep the
    // thousands of the latest full year.
    int year = headerYear(line0);
    int previousLine = -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines.view(i);
        const std::optional<SampleTime> t = sampleTime(line, year);
        // previousLine is not advanced for a skipped line, so the next sample gets a break before
        // it.
        if (!t)
            continue;
        year = t->year;
        const LineFields f = lineFields(line, t->fieldsAt);
        d.timeMs.push_back(t->ms);
        // Each axis field is read as counts from its first seven characters and divided by counts
        // per G. An absent field gives 0 G.
        d.x.push_back(f.count > 0 ? readWholeNumber(f.field[0].first(std::min<qsizetype>(7, f.field[0].size()))) / perG : 0.0);
        d.y.push_back(f.count > 1 ? readWholeNumber(f.field[1].first(std::min<qsizetype>(7, f.field[1].size()))) / perG : 0.0);
        d.z.push_back(f.count > 2 ? readWholeNumber(f.field[2].first(std::min<qsizetype>(7, f.field[2].size()))) / perG : 0.0);
        d.temperature.push_back(f.count > 3 ? readDecimal(f.field[3]) : kNaN);
        d.humidity.push_back(humidityOf(f));
        d.breakBefore.push_back(previousLine >= 0 && i - previousLine > 1 ? 1 : 0);
        // The line index of the sample, so it can be traced back to its line.
        d.row.push_back(i);
        previousLine = i;
    }
    result.data = std::move(d);
    return result;
}

ShockData shockDataFromTable(const GraphSampleTable& t, int firstRow, int lastRow, int countsPerG)
{
    ShockData d;
    // At least 1, so the divisions below never divide by zero.
    d.countsPerG = std::max(1, countsPerG);
    const double perG = d.countsPerG;
    if (!t.hasRows())
        return d;
    // The table's times count from the midnight of its first sample's date.
    int first = t.isSample(t.firstRow) ? t.firstRow : t.nextSample[static_cast<std::size_t>(t.firstRow)];
    if (first < 0)
        return d;
    const QByteArrayView firstLine = t.lines.view(first);
    const std::optional<SampleTime> firstTime = sampleTime(firstLine, headerYear(t.lines.view(0)));
    // Adding base turns a table time (ms from that midnight) into milliseconds from 1970. If the
    // first line cannot be read, base is −timeMs of the first sample, and times count from that
    // sample.
    const std::int64_t base = (firstTime ? firstTime->ms : 0) - t.timeMs[static_cast<std::size_t>(first)];

    // The requested rows are clamped to the table's own range.
    const int from = std::max(firstRow, t.firstRow);
    const int to = std::min(lastRow, t.lastRow);
    reserveAll(d, static_cast<std::size_t>(std::max(0, to - from + 1)));
    int previous = -1;
    for (int r = from; r <= to; ++r) {
        // A skipped row leaves previous unchanged, so the next sample is marked with a break.
        if (!t.sample[static_cast<std::size_t>(r)])
            continue;
        const std::size_t k = static_cast<std::size_t>(r);
        // The table's lines have their values after the comma at 23.
        const LineFields f = lineFields(t.lines.view(r), 24);
        d.timeMs.push_back(base + t.timeMs[k]);
        // The table holds the axes in counts.
        d.x.push_back(t.x[k] / perG);
        d.y.push_back(t.y[k] / perG);
        d.z.push_back(t.z[k] / perG);
        d.temperature.push_back(f.count > 3 ? readDecimal(f.field[3]) : kNaN);
        d.humidity.push_back(humidityOf(f));
        d.breakBefore.push_back(previous >= 0 && r - previous > 1 ? 1 : 0);
        d.row.push_back(r);
        previous = r;
    }
    return d;
}

ShockData selectTimes(const ShockData& data, std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs)
{
    ShockData d;
    d.countsPerG = data.countsPerG;
    reserveAll(d, data.size());
    bool leftOut = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::int64_t t = data.timeMs[i];
        // Both ends are inclusive, and either may be open.
        if ((fromMs && t < *fromMs) || (toMs && t > *toMs)) {
            leftOut = true;
            continue;
        }
        // A kept sample gets a break if the source had one there or if samples were left out just
        // before it. The first kept sample never gets one.
        const bool gap = !d.empty() && (leftOut || data.breakBefore[i]);
        d.timeMs.push_back(t);
        d.x.push_back(data.x[i]);
        d.y.push_back(data.y[i]);
        d.z.push_back(data.z[i]);
        d.temperature.push_back(data.temperature[i]);
        d.humidity.push_back(data.humidity[i]);
        d.breakBefore.push_back(gap ? 1 : 0);
        d.row.push_back(data.row[i]);
        leftOut = false;
    }
    return d;
}

QByteArray formatShockTime(std::int64_t timeMs)
{
    // Floor division: −1 ms gives day −1 and ms 86399999, printed as 1969/12/31 23:59:59.999.
    std::int64_t days = timeMs / kDayMs;
    std::int64_t ms = timeMs % kDayMs;
    if (ms < 0) {
        ms += kDayMs;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld/%02u/%02u %02d:%02d:%02d.%03d", static_cast<long long>(y), m, d,
                  static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    return QByteArray(buffer);
}

std::optional<std::int64_t> parseShockTime(QByteArrayView text, std::int64_t dayOf)
{
    text = text.trimmed();
    const auto digitsAt = [&](qsizetype at, int n) {
        if (at + n > text.size())
            return false;
        for (qsizetype i = at; i < at + n; ++i)
            if (!isDecimalDigit(text[i]))
                return false;
        return true;
    };
    std::int64_t days;
    qsizetype at = 0;
    // A date "YYYY/MM/DD" or "YYYY-MM-DD"; the second separator must match the first.
    if (text.size() >= 10 && digitsAt(0, 4) && (text[4] == '/' || text[4] == '-') && digitsAt(5, 2) &&
        text[7] == text[4] && digitsAt(8, 2)) {
        const int year = digitAt(text, 0) * 1000 + digitAt(text, 1) * 100 + twoDigits(text, 2);
        const unsigned month = static_cast<unsigned>(twoDigits(text, 5));
        const unsigned day = static_cast<unsigned>(twoDigits(text, 8));
        // Only ranges are checked: a day past the month's end rolls into the next month through
        // daysFromCivil.
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        days = daysFromCivil(year, month, day);
        // A date must be followed by a blank or 'T' and a time; a date alone is refused.
        if (text.size() == 10 || (text[10] != ' ' && text[10] != 'T'))
            return std::nullopt;
        at = 11;
    } else {
        // A time alone takes the day of dayOf, with floor division: −1 gives day −1 (1969/12/31),
        // and 90,000,000 gives day 1.
        days = dayOf >= 0 ? dayOf / kDayMs : (dayOf - kDayMs + 1) / kDayMs;
    }
    // The time must be hh:mm:ss with exactly two digits in each part.
    if (!digitsAt(at, 2) || at + 8 > text.size() || text[at + 2] != ':' || !digitsAt(at + 3, 2) ||
        text[at + 5] != ':' || !digitsAt(at + 6, 2))
        return std::nullopt;
    const int h = twoDigits(text, at), mi = twoDigits(text, at + 3), s = twoDigits(text, at + 6);
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    int ms = 0;
    qsizetype pos = at + 8;
    if (pos < text.size()) {
        // The only text allowed after the seconds is a point with one to three digits.
        if (text[pos] != '.' || pos + 1 >= text.size() || text.size() - pos - 1 > 3 || !digitsAt(pos + 1, text.size() - pos - 1))
            return std::nullopt;
        // ".5" gives 500, ".05" gives 50, ".123" gives 123.
        int scale = 100;
        for (qsizetype i = pos + 1; i < text.size(); ++i, scale /= 10)
            ms += digitAt(text, i) * scale;
    }
    return days * kDayMs + h * 3600000LL + mi * 60000LL + s * 1000LL + ms;
}

std::optional<double> shockSamplingInterval(const ShockData& data)
{
    return regularSamplingInterval(data.timeMs.data(), data.size());
}

// ---------------------------------------------------------------------------
// Summary

ShockSummary shockSummary(const ShockData& d)
{
    ShockSummary s;
    // An empty data set gives a summary with samples 0 and every other member at its default.
    s.samples = d.size();
    if (d.empty())
        return s;
    s.fromMs = d.timeMs.front();
    s.toMs = d.timeMs.back();
    // From 10:00:00.000 to 10:00:02.500 the span is 2.5 s.
    s.spanSeconds = static_cast<double>(s.toMs - s.fromMs) / 1000.0;
    s.intervalSeconds = shockSamplingInterval(d);
    const std::vector<double>* axes[3] = {&d.x, &d.y, &d.z};
    for (int a = 0; a < 3; ++a)
        s.axis[a] = seriesStats(axes[a]->data(), d.size());
    const MagnitudePeak peak = magnitudePeak(d.x.data(), d.y.data(), d.z.data(), d.size());
    s.vectorPeak = peak.value;
    s.vectorPeakIndex = peak.index;
    // A negative index means no peak was found, and its time is left at 0.
    s.vectorPeakMs = peak.index >= 0 ? d.timeMs[static_cast<std::size_t>(peak.index)] : 0;
    // Only values that are not NaN are counted. A column that is all NaN, such as humidity from a
    // logger without the sensor, gives no range.
    const auto range = [](const std::vector<double>& v) -> std::optional<RangeStats> {
        RangeStats r;
        double sum = 0;
        std::size_t n = 0;
        for (const double value : v) {
            if (std::isnan(value))
                continue;
            r.min = n == 0 ? value : std::min(r.min, value);
            r.max = n == 0 ? value : std::max(r.max, value);
            sum += value;
            ++n;
        }
        if (n == 0)
            return std::nullopt;
        // The clamp keeps rounding in the sum from putting the mean outside min and max.
        r.mean = std::clamp(sum / static_cast<double>(n), r.min, r.max);
        return r;
    };
    s.temperature = range(d.temperature);
    s.humidity = range(d.humidity);
    return s;
}

// ---------------------------------------------------------------------------
// Events

std::vector<ShockEvent> shockEvents(const ShockData& d, const EventOptions& options)
{
    std::vector<ShockEvent> events;
    const std::size_t n = d.size();
    // A threshold that is NaN or infinite gives no events.
    if (n == 0 || !std::isfinite(options.thresholdG))
        return events;
    const StepRule rule = stepRule(d.timeMs);
    // A negative hold-off counts as 0.
    const double holdMs = std::max(0.0, options.holdOffSeconds) * 1000.0;
    const std::optional<double> interval = shockSamplingInterval(d);

    // Only called with i > 0. A marked break, a step that is zero or negative, or a step off the
    // median by more than the tolerance all count as breaks.
    const auto isBreak = [&](std::size_t i) {
        if (d.breakBefore[i])
            return true;
        const std::int64_t step = d.timeMs[i] - d.timeMs[i - 1];
        return step <= 0 || std::fabs(static_cast<double>(step) - rule.median) > rule.tolerance;
    };

    // Sample ranges first .. last, found in one pass.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t lastBreak = 0;  // the latest i with a break before it (0: none)
    bool open = false;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && isBreak(i))
            lastBreak = i;
        const double m = std::sqrt(d.x[i] * d.x[i] + d.y[i] * d.y[i] + d.z[i] * d.z[i]);
        // Written negated so that a NaN magnitude is skipped.
        if (!(m >= options.thresholdG))
            continue;
        // Example with threshold 2 G and hold-off 1 s: samples above it at 1000 ms and 1500 ms
        // join (500 < 1000), and one at 2600 ms opens a new span (1100 ≥ 1000). A break after the
        // span's last sample prevents joining, even for the very next sample.
        const bool joined = open && lastBreak <= last &&
                            (last + 1 == i || static_cast<double>(d.timeMs[i] - d.timeMs[last]) < holdMs);
        if (joined) {
            last = i;
            continue;
        }
        // A new span closes the previous one.
        if (open)
            spans.emplace_back(first, last);
        open = true;
        first = last = i;
    }
    // The span still open at the end is closed here.
    if (open)
        spans.emplace_back(first, last);

    double mean[3] = {0, 0, 0};
    const std::vector<double>* axes[3] = {&d.x, &d.y, &d.z};
    // The means are taken over the whole data set, and only when the sampling is regular, since
    // only then is deltaV computed.
    if (interval)
        for (int a = 0; a < 3; ++a)
            mean[a] = seriesStats(axes[a]->data(), n).mean;

    events.reserve(spans.size());
    for (const auto& [a0, a1] : spans) {
        ShockEvent e;
        e.first = a0;
        e.last = a1;
        e.startMs = d.timeMs[a0];
        e.endMs = d.timeMs[a1];
        e.durationSeconds = static_cast<double>(e.endMs - e.startMs) / 1000.0;
        // Starting at −1 makes the first sample win even when every value is 0.
        double best = -1;
        double largest[3] = {-1, -1, -1};
        std::array<double, 3> sums = {0, 0, 0};
        for (std::size_t i = a0; i <= a1; ++i) {
            for (int a = 0; a < 3; ++a) {
                const double v = (*axes[a])[i];
                if (std::fabs(v) > largest[a]) {
                    largest[a] = std::fabs(v);
                    // The peak keeps the sign of the largest absolute value; on a tie the earliest
                    // sample is kept.
                    e.peak[a] = v;
                }
                // Subtracting the whole set's mean removes each axis's steady offset from the
                // integral.
                sums[static_cast<std::size_t>(a)] += v - mean[a];
            }
            const double square = d.x[i] * d.x[i] + d.y[i] * d.y[i] + d.z[i] * d.z[i];
            if (square > best) {
                best = square;
                e.vectorPeakIndex = i;
            }
        }
        // Recomputed from the three axes at the index of the largest squared magnitude.
        e.vectorPeak = std::hypot(d.x[e.vectorPeakIndex], d.y[e.vectorPeakIndex], d.z[e.vectorPeakIndex]);
        e.vectorPeakMs = d.timeMs[e.vectorPeakIndex];
        if (interval) {
            for (double& v : sums)
                v *= *interval * kStandardGravity;
            e.deltaV = sums;
        }
        events.push_back(e);
    }
    return events;
}

// ---------------------------------------------------------------------------
// PSD

std::size_t defaultPsdSegment(std::size_t samples)
{
    // The largest power of two not above min(samples, 4096): 3000 samples give 2048, 10000 give
    // 4096, and 1 sample gives 0.
    const std::size_t limit = std::min<std::size_t>(samples, 4096);
    if (limit < 2)
        return 0;
    std::size_t n = 1;
    while (n * 2 <= limit)
        n *= 2;
    return n;
}

std::optional<ShockPsd> shockPsd(const ShockData& d, std::size_t segment)
{
    const std::optional<double> interval = shockSamplingInterval(d);
    if (!interval)
        return std::nullopt;
    const std::size_t n = segment == 0 ? defaultPsdSegment(d.size()) : segment;
    // The segment must be even, at least 4, no longer than the data and within int, the size type
    // the FFTW plan takes.
    if (n < 4 || n % 2 != 0 || n > d.size() || n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const double fs = 1.0 / *interval;
    const std::size_t bins = n / 2 + 1;
    const std::size_t step = n / 2;
    // Segments overlap by half. For 10000 samples with n 4096 the step is 2048, giving (10000 −
    // 4096) / 2048 + 1 = 3 segments; samples after 8192 go unused.
    const std::size_t segments = (d.size() - n) / step + 1;

    ShockPsd p;
    p.segment = n;
    p.segments = segments;
    // A 1 ms interval (fs 1000 Hz) with n 4096 gives bins of about 0.244 Hz.
    p.binHz = fs / static_cast<double>(n);
    p.frequencyHz.resize(bins);
    for (std::size_t k = 0; k < bins; ++k)
        p.frequencyHz[k] = static_cast<double>(k) * p.binHz;

    std::vector<double> window(n);
    double windowSquares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A periodic Hann window. The sum of its squares normalises the density for the power the
        // window takes away.
        window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n));
        windowSquares += window[i] * window[i];
    }

    FftwBuffer<double> in = fftwAlloc<double>(n);
    FftwBuffer<fftw_complex> out = fftwAlloc<fftw_complex>(bins);
    FftwPlan plan;
    {
        // The FFTW planner is not thread-safe, so planning is serialised on a shared mutex;
        // executing a plan needs no lock.
        std::lock_guard<std::mutex> lock(fftwPlannerMutex());
        plan.reset(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE));
    }
    if (!plan)
        throw std::runtime_error("shockPsd: the transform could not be planned");

    const std::vector<double>* axes[3] = {&d.x, &d.y, &d.z};
    // Averages over the segments and gives density per Hz.
    const double scale = 1.0 / (fs * windowSquares * static_cast<double>(segments));
    for (int a = 0; a < 3; ++a) {
        std::vector<double>& density = p.density[a];
        density.assign(bins, 0.0);
        const double* values = axes[a]->data();
        for (std::size_t s = 0; s < segments; ++s) {
            const double* v = values + s * step;
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i)
                sum += v[i];
            // Each segment's own mean is removed before windowing, so bin 0 holds no offset.
            const double mean = sum / static_cast<double>(n);
            for (std::size_t i = 0; i < n; ++i)
                in[i] = window[i] * (v[i] - mean);
            fftw_execute(plan.get());
            for (std::size_t k = 0; k < bins; ++k)
                density[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
        double power = 0;
        for (std::size_t k = 0; k < bins; ++k) {
            // One-sided density: the 0 Hz and Nyquist bins appear once in the full spectrum, and
            // every other bin is doubled.
            density[k] *= (k == 0 || k == n / 2 ? 1.0 : 2.0) * scale;
            power += density[k];
        }
        // Grms is the square root of the density summed over the bins times the bin width.
        p.grms[a] = std::sqrt(power * p.binHz);
    }

    // 1/3-octave bands (base ten): band j holds 1000 * 10^((j ± 0.5) / 10).
    int currentBand = std::numeric_limits<int>::min();
    // Bin 0 is skipped because the logarithm of 0 Hz has no value.
    for (std::size_t k = 1; k < bins; ++k) {
        // j is the band nearest 10 × log10(f / 1000). 100 Hz gives j = −10 with centre 100 Hz; 125
        // Hz gives floor(−8.53) = −9 with centre about 125.9 Hz.
        const int j = static_cast<int>(std::floor(10.0 * std::log10(p.frequencyHz[k] / 1000.0) + 0.5));
        // Frequencies rise, so j never falls and a new band opens at each change. Bands that hold
        // no bin are not listed.
        if (j != currentBand) {
            OctaveBand band;
            band.centreHz = 1000.0 * std::pow(10.0, j / 10.0);
            band.lowerHz = 1000.0 * std::pow(10.0, (j - 0.5) / 10.0);
            band.upperHz = 1000.0 * std::pow(10.0, (j + 0.5) / 10.0);
            p.bands.push_back(band);
            currentBand = j;
        }
        for (int a = 0; a < 3; ++a)
            p.bands.back().grms[a] += p.density[a][k] * p.binHz;  // mean square for now
    }
    // The mean squares become Grms only once each band has all its bins.
    for (OctaveBand& band : p.bands)
        for (double& g : band.grms)
            g = std::sqrt(g);
    return p;
}

// ---------------------------------------------------------------------------
// SRS

std::vector<double> srsFrequencies(double fromHz, double toHz)
{
    std::vector<double> f;
    // A lower end that is not positive or not finite, or an upper end below it, gives no
    // frequencies.
    if (!(fromHz > 0) || !std::isfinite(fromHz) || !std::isfinite(toHz) || toHz < fromHz)
        return f;
    for (int k = 0;; ++k) {
        // Twelfth-octave steps: 10 to 20 Hz gives 13 frequencies ending at 20 Hz. The 1e-9 margin
        // keeps an end that is reached only up to rounding.
        const double v = fromHz * std::pow(2.0, k / 12.0);
        if (v > toHz * (1 + 1e-9))
            break;
        f.push_back(v);
    }
    return f;
}

namespace {

// Up to kLanes oscillators on one series at once: their recursions are
// independent, so the processor overlaps them.
constexpr int kLanes = 4;
struct Oscillators {
    // The coefficients of each lane's recursion y = b0·x0 + b1·x1 + b2·x2 + a1·y1 + a2·y2.
    double b0[kLanes], b1[kLanes], b2[kLanes], a1[kLanes], a2[kLanes];
};

void respond(const Oscillators& o, int lanes, const double* a, std::size_t n, double* peak)
{
    // Every oscillator starts at rest. The input history x1 and x2 is shared because all lanes
    // filter the same series.
    double y1[kLanes] = {}, y2[kLanes] = {}, top[kLanes] = {};
    double x1 = 0, x2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x0 = a[i];
        // All kLanes lanes are computed. Unused lanes have the zero coefficients of Oscillators
        // o{}, so they stay 0, and only the first `lanes` are copied out.
        for (int j = 0; j < kLanes; ++j) {
            const double y = o.b0[j] * x0 + o.b1[j] * x1 + o.b2[j] * x2 + o.a1[j] * y1[j] + o.a2[j] * y2[j];
            y2[j] = y1[j];
            y1[j] = y;
            // The largest absolute response is the spectrum's value at that lane's frequency.
            top[j] = std::max(top[j], std::fabs(y));
        }
        x2 = x1;
        x1 = x0;
    }
    for (int j = 0; j < lanes; ++j)
        peak[j] = top[j];
}

}  // namespace

std::optional<ShockSrs> shockSrs(const ShockData& d, const SrsOptions& options, const ShockProgress& progress)
{
    const std::optional<double> interval = shockSamplingInterval(d);
    // Q above 0.5 keeps zeta below 1, so the square root for wd is real; regular sampling is
    // needed for dt.
    if (!interval || d.size() < 2 || !(options.q > 0.5) || !std::isfinite(options.q))
        return std::nullopt;
    const double dt = *interval;
    const double fs = 1.0 / dt;
    // With no upper end given, a 1 ms interval gives fs / 8 = 125 Hz.
    const double toHz = options.toHz > 0 ? options.toHz : fs / 8.0;
    std::vector<double> frequencies = srsFrequencies(options.fromHz, toHz);
    // Frequencies at or above half the sampling rate are dropped.
    frequencies.erase(std::remove_if(frequencies.begin(), frequencies.end(), [&](double f) { return f >= fs / 2.0; }),
                      frequencies.end());
    if (frequencies.empty())
        return std::nullopt;

    ShockSrs srs;
    srs.q = options.q;
    srs.frequencyHz = frequencies;
    const std::size_t count = frequencies.size();
    for (auto& r : srs.response)
        r.assign(count, 0.0);
    // Q 10 gives zeta 0.05.
    const double zeta = 1.0 / (2.0 * options.q);
    const std::vector<double>* axes[3] = {&d.x, &d.y, &d.z};
    for (std::size_t f0 = 0; f0 < count; f0 += kLanes) {
        const int lanes = static_cast<int>(std::min<std::size_t>(kLanes, count - f0));
        Oscillators o{};
        for (int j = 0; j < lanes; ++j) {
            const double wn = 2.0 * kPi * frequencies[f0 + static_cast<std::size_t>(j)];
            const double wd = wn * std::sqrt(1.0 - zeta * zeta);
            const double e = std::exp(-zeta * wn * dt);
            const double k = wd * dt;
            const double c = e * std::cos(k);
            const double sp = e * std::sin(k) / k;
            // b0 + b1 + b2 = 1 − 2c + e² = 1 − a1 − a2, so a constant input settles to a response
            // equal to that input.
            o.b0[j] = 1.0 - sp;
            o.b1[j] = 2.0 * (sp - c);
            o.b2[j] = e * e - sp;
            o.a1[j] = 2.0 * c;
            o.a2[j] = -e * e;
        }
        for (int a = 0; a < 3; ++a)
            respond(o, lanes, axes[a]->data(), d.size(), srs.response[a].data() + f0);
        // progress gets the frequencies done and the total. Returning false stops the work, and no
        // spectrum is returned.
        if (progress && !progress(f0 + static_cast<std::size_t>(lanes), count))
            return std::nullopt;
    }
    return srs;
}

}  // namespace zelt
