// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Analyze.h"

#include "cli/Commands.h"
#include "cli/Json.h"
#include "graph/ShockAnalysis.h"
#include "platform/FileErrors.h"
#include "platform/LineFiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace zelt::cli {

namespace {

// Every time in both the text report and the JSON passes through formatShockTime here, so the two
// outputs always show a moment in the same form.
QString timeText(std::int64_t ms) { return QString::fromLatin1(formatShockTime(ms)); }

// A number for JSON; a value that is not finite (none is expected) is null.
QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

// Each value goes through number(), so a value that is not finite becomes null instead of being
// dropped. The array keeps one entry per input value.
QJsonArray numbers(const std::vector<double>& values)
{
    QJsonArray a;
    for (const double v : values)
        a.append(number(v));
    return a;
}

// An empty optional means the quantity was not in the recording; it becomes JSON null, where
// printText writes "not recorded".
QJsonValue rangeJson(const std::optional<RangeStats>& r)
{
    if (!r)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("min"), number(r->min)},
                       {QStringLiteral("max"), number(r->max)},
                       {QStringLiteral("mean"), number(r->mean)}};
}

// The index order 0, 1, 2 of the axis, peak, delta-v, density and response arrays is x, y, z;
// these names label them both as JSON keys and as text rows.
const char* const kAxisNames[3] = {"x", "y", "z"};

// Reads exactly three values from v, so the caller must pass at least three; the result is an
// object keyed "x", "y", "z".
QJsonObject perAxis(const double v[3])
{
    QJsonObject o;
    for (int a = 0; a < 3; ++a)
        o[QLatin1String(kAxisNames[a])] = number(v[a]);
    return o;
}

// Null means no --threshold was given and events were not looked for. An empty array means they
// were looked for and none were found.
QJsonValue eventsJson(const std::optional<std::vector<ShockEvent>>& events)
{
    if (!events)
        return QJsonValue(QJsonValue::Null);
    QJsonArray list;
    for (const ShockEvent& e : *events) {
        QJsonObject peak = perAxis(e.peak);
        peak[QStringLiteral("vector")] = number(e.vectorPeak);
        QJsonObject o;
        o[QStringLiteral("start")] = timeText(e.startMs);
        o[QStringLiteral("end")] = timeText(e.endMs);
        o[QStringLiteral("durationSeconds")] = number(e.durationSeconds);
        o[QStringLiteral("peak")] = peak;
        o[QStringLiteral("peakTime")] = timeText(e.vectorPeakMs);
        // An event without a velocity change gets null here; the text report prints "-" in the
        // same case.
        o[QStringLiteral("deltaV")] = e.deltaV ? QJsonValue(perAxis(e.deltaV->data())) : QJsonValue(QJsonValue::Null);
        list.append(o);
    }
    return list;
}

// Every top-level key is always written, with null for a part that could not be computed, so a
// reader of the JSON can rely on the same set of keys whatever the options.
QJsonObject analysisJson(const ShockSummary& s, const std::optional<std::vector<ShockEvent>>& events,
                         const std::optional<ShockPsd>& psd, const std::optional<ShockSrs>& srs)
{
    QJsonObject all;
    all[QStringLiteral("schema")] = kJsonSchema;
    all[QStringLiteral("samples")] = static_cast<qint64>(s.samples);
    // Null when the samples are not evenly spaced; printText calls this "irregular".
    all[QStringLiteral("intervalSeconds")] = s.intervalSeconds ? number(*s.intervalSeconds) : QJsonValue(QJsonValue::Null);
    all[QStringLiteral("from")] = timeText(s.fromMs);
    all[QStringLiteral("to")] = timeText(s.toMs);
    QJsonObject axes;
    for (int a = 0; a < 3; ++a) {
        const SeriesStats& st = s.axis[a];
        axes[QLatin1String(kAxisNames[a])] = QJsonObject{
            {QStringLiteral("min"), number(st.min)},         {QStringLiteral("max"), number(st.max)},
            {QStringLiteral("mean"), number(st.mean)},       {QStringLiteral("rms"), number(st.rms)},
            {QStringLiteral("std"), number(st.stdDev)},      {QStringLiteral("peakToPeak"), number(st.peakToPeak)},
            {QStringLiteral("crest"), number(st.crestFactor)}};
    }
    all[QStringLiteral("axes")] = axes;
    all[QStringLiteral("vectorPeak")] =
        QJsonObject{{QStringLiteral("value"), number(s.vectorPeak)}, {QStringLiteral("time"), timeText(s.vectorPeakMs)}};
    all[QStringLiteral("temperature")] = rangeJson(s.temperature);
    all[QStringLiteral("humidity")] = rangeJson(s.humidity);
    all[QStringLiteral("events")] = eventsJson(events);
    // The PSD object holds the segment length, the bin width and the frequency list, then one
    // density array per axis keyed by axis name, and per-axis grms.
    if (psd) {
        QJsonObject p;
        p[QStringLiteral("segment")] = static_cast<qint64>(psd->segment);
        p[QStringLiteral("binHz")] = number(psd->binHz);
        p[QStringLiteral("frequencyHz")] = numbers(psd->frequencyHz);
        for (int a = 0; a < 3; ++a)
            p[QLatin1String(kAxisNames[a])] = numbers(psd->density[a]);
        p[QStringLiteral("grms")] = perAxis(psd->grms);
        all[QStringLiteral("psd")] = p;
    } else {
        all[QStringLiteral("psd")] = QJsonValue(QJsonValue::Null);
    }
    // The same layout as the PSD: q, the frequency list, then one response array per axis.
    if (srs) {
        QJsonObject r;
        r[QStringLiteral("q")] = number(srs->q);
        r[QStringLiteral("frequencyHz")] = numbers(srs->frequencyHz);
        for (int a = 0; a < 3; ++a)
            r[QLatin1String(kAxisNames[a])] = numbers(srs->response[a]);
        all[QStringLiteral("srs")] = r;
    } else {
        all[QStringLiteral("srs")] = QJsonValue(QJsonValue::Null);
    }
    return all;
}

// Fixed four decimals for G values, e.g. 0.5 becomes "0.5000" and -1.23456 becomes "-1.2346".
QString g(double v) { return QString::number(v, 'f', 4); }

// Builds the whole report in one string and prints it once at the end. In arg, a negative field
// width left-aligns and a positive one right-aligns, which lines the columns up.
void printText(std::FILE* out, const QString& file, const ShockSummary& s, const Options& o,
               const std::optional<std::vector<ShockEvent>>& events)
{
    QString t;
    const auto line = [&t](const QString& name, const QString& value) {
        // The name is padded on the right to 13 characters, so "samples" becomes "samples" plus
        // six spaces, then one space and the value.
        t += QStringLiteral("%1 %2\n").arg(name, -13).arg(value);
    };
    line(QStringLiteral("file"), file);
    line(QStringLiteral("samples"), QString::number(s.samples));
    line(QStringLiteral("from"), timeText(s.fromMs));
    line(QStringLiteral("to"), timeText(s.toMs));
    line(QStringLiteral("span"), QStringLiteral("%1 s").arg(s.spanSeconds, 0, 'f', 3));
    line(QStringLiteral("interval"), s.intervalSeconds ? QStringLiteral("%1 s, regular").arg(*s.intervalSeconds, 0, 'g', 6)
                                                       : QStringLiteral("irregular (no PSD, SRS or velocity change)"));
    t += QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8\n")
             .arg(QStringLiteral("axis (G)"), -9)
             .arg(QStringLiteral("min"), 9)
             .arg(QStringLiteral("max"), 9)
             .arg(QStringLiteral("mean"), 9)
             .arg(QStringLiteral("rms"), 9)
             .arg(QStringLiteral("std"), 9)
             .arg(QStringLiteral("p-p"), 9)
             .arg(QStringLiteral("crest"), 9);
    for (int a = 0; a < 3; ++a) {
        const SeriesStats& st = s.axis[a];
        t += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                 .arg(QLatin1String(kAxisNames[a]), -9)
                 .arg(g(st.min), 9)
                 .arg(g(st.max), 9)
                 .arg(g(st.mean), 9)
                 .arg(g(st.rms), 9)
                 .arg(g(st.stdDev), 9)
                 .arg(g(st.peakToPeak), 9)
                 .arg(QString::number(st.crestFactor, 'f', 3), 9);
    }
    t += QLatin1Char('\n');
    line(QStringLiteral("vector peak"), QStringLiteral("%1 G at %2").arg(g(s.vectorPeak), timeText(s.vectorPeakMs)));
    // A range line gives min and max with one decimal and the mean with two, then the unit; an
    // absent range prints "not recorded".
    const auto range = [&](const QString& name, const std::optional<RangeStats>& r, const char* unit) {
        line(name, r ? QStringLiteral("min %1, max %2, mean %3 %4")
                           .arg(r->min, 0, 'f', 1)
                           .arg(r->max, 0, 'f', 1)
                           .arg(r->mean, 0, 'f', 2)
                           .arg(QString::fromUtf8(unit))
                     : QStringLiteral("not recorded"));
    };
    range(QStringLiteral("temperature"), s.temperature, "°C");
    range(QStringLiteral("humidity"), s.humidity, "%RH");
    t += QLatin1Char('\n');
    if (!events) {
        t += QStringLiteral("events: not listed; give --threshold G (the vector magnitude an event reaches)\n");
    } else {
        // events only holds a value when o.threshold does (analyze fills it only then), so the
        // threshold is read here without a check.
        t += QStringLiteral("events: %1 (vector magnitude >= %2 G, hold-off %3 s)\n")
                 .arg(events->size())
                 .arg(*o.threshold)
                 .arg(o.holdOff);
        // The column header is printed only when at least one event exists; the count line above
        // is printed either way.
        if (!events->empty())
            t += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                     .arg(QStringLiteral("#"), 4)
                     .arg(QStringLiteral("start"), -23)
                     .arg(QStringLiteral("duration s"), 10)
                     .arg(QStringLiteral("x G"), 9)
                     .arg(QStringLiteral("y G"), 9)
                     .arg(QStringLiteral("z G"), 9)
                     .arg(QStringLiteral("vector G"), 9)
                     .arg(QStringLiteral("peak time"), -23)
                     .arg(QStringLiteral("dV x,y,z m/s"));
        // Counts events from 1 in the table; ++number runs before formatting, so the first row
        // shows 1.
        int number = 0;
        for (const ShockEvent& e : *events) {
            const QString dv = e.deltaV ? QStringLiteral("%1,%2,%3")
                                              .arg((*e.deltaV)[0], 0, 'f', 4)
                                              .arg((*e.deltaV)[1], 0, 'f', 4)
                                              .arg((*e.deltaV)[2], 0, 'f', 4)
                                        : QStringLiteral("-");
            t += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                     .arg(++number, 4)
                     .arg(timeText(e.startMs), -23)
                     .arg(QString::number(e.durationSeconds, 'f', 3), 10)
                     .arg(g(e.peak[0]), 9)
                     .arg(g(e.peak[1]), 9)
                     .arg(g(e.peak[2]), 9)
                     .arg(g(e.vectorPeak), 9)
                     .arg(timeText(e.vectorPeakMs), -23)
                     .arg(dv);
        }
    }
    print(out, t);
}

}  // namespace

int analyze(const Options& o, std::FILE* out, std::FILE* err)
{
    // Returns 1 so that each check below can end analyze with a single return failure(...).
    const auto failure = [&](const QString& why) {
        print(err, QStringLiteral("zelt: %1: %2\n").arg(o.file, why));
        return 1;
    };
    std::optional<ByteLines> lines;
    try {
        lines = readLinesFile(o.file);
    } catch (const FileError& e) {
        // Known file problems get a fixed message; any other problem uses the exception's own
        // text.
        switch (e.problem()) {
        case FileProblem::NotFound: return failure(QStringLiteral("cannot read it: no such file"));
        case FileProblem::FolderNotFound: return failure(QStringLiteral("cannot read it: the folder does not exist"));
        case FileProblem::IsFolder: return failure(QStringLiteral("cannot read it: it is a folder"));
        case FileProblem::AccessDenied: return failure(QStringLiteral("cannot read it: not permitted"));
        case FileProblem::NotOrdinary: return failure(QStringLiteral("cannot read it: it is not an ordinary file"));
        default: return failure(QStringLiteral("cannot read it: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // readLinesFile can also report failure by returning an empty optional instead of throwing.
    if (!lines)
        return failure(QStringLiteral("cannot read the file"));
    const ShockReadResult read = readShockData(*lines);
    if (!read.data)
        return failure(read.error);
    // A copy, so that selectTimes can replace it with the selected samples.
    ShockData data = *read.data;
    if (data.empty())
        return failure(QStringLiteral("the recording holds no samples"));
    if (!o.from.isEmpty() || !o.to.isEmpty()) {
        // A time without a date is the first such time at or after the first
        // sample: "--to 00:00:01" on a recording started at 23:59 is the
        // next day's.
        const std::int64_t first = data.timeMs.front();
        // An empty bound gives nullopt, which selectTimes receives as an open end.
        const auto timeOf = [first](const QString& text) -> std::optional<std::int64_t> {
            if (text.isEmpty())
                return std::nullopt;
            const QByteArray latin = text.toLatin1();
            std::optional<std::int64_t> t = parseShockTime(latin, first);
            // The text is parsed against two base times one day apart; equal results mean the text
            // carried its own date. Example: first is 23:59:00 on day D and the text is
            // "00:00:01"; it parses to D 00:00:01, before first and undated, so 86400000 ms moves
            // it to D+1 00:00:01.
            const bool dated = parseShockTime(latin, 0) == parseShockTime(latin, 86400000);
            if (t && !dated && *t < first)
                *t += 86400000;
            return t;
        };
        const std::optional<std::int64_t> from = timeOf(o.from);
        const std::optional<std::int64_t> to = timeOf(o.to);
        data = selectTimes(data, from, to);
        // When the selection is empty, the message names the bounds as given, with "the start" or
        // "the end" standing for a missing one.
        if (data.empty())
            return failure(QStringLiteral("no samples from %1 to %2")
                               .arg(o.from.isEmpty() ? QStringLiteral("the start") : o.from,
                                    o.to.isEmpty() ? QStringLiteral("the end") : o.to));
    }

    const ShockSummary summary = shockSummary(data);
    std::optional<std::vector<ShockEvent>> events;
    if (o.threshold)
        events = shockEvents(data, EventOptions{*o.threshold, o.holdOff});
    // The text report returns here, so PSD and SRS are computed only for JSON output.
    if (!o.json) {
        printText(out, o.file, summary, o, events);
        return 0;
    }
    const std::optional<ShockPsd> psd = shockPsd(data, static_cast<std::size_t>(o.psdSegment));
    // The warning is printed only when the interval is regular and a segment length was asked for.
    // Analysis goes on and the JSON gets "psd": null.
    if (!psd && summary.intervalSeconds && o.psdSegment > 0)
        print(err, QStringLiteral("zelt: no PSD: --psd-segment %1 is more than the %2 samples\n")
                       .arg(o.psdSegment)
                       .arg(summary.samples));
    SrsOptions srsOptions;
    srsOptions.q = o.srsQ;
    srsOptions.fromHz = o.srsFrom;
    srsOptions.toHz = o.srsTo;
    const std::optional<ShockSrs> srs = shockSrs(data, srsOptions);
    // Example: an interval of 0.001 s gives fs = 1000 Hz. With no --srs-to, the message shows 125
    // Hz (fs/8) as the upper end and 500 Hz as the limit.
    if (!srs && summary.intervalSeconds) {
        // Say why: the range the natural frequencies were to come from.
        const double fs = 1.0 / *summary.intervalSeconds;
        print(err, QStringLiteral("zelt: no SRS: no natural frequency from %1 Hz to %2 Hz%3 lies below half the "
                                  "sampling rate (%4 Hz)\n")
                       .arg(o.srsFrom)
                       .arg(o.srsTo > 0 ? o.srsTo : fs / 8, 0, 'g', 4)
                       .arg(o.srsTo > 0 ? QString() : QStringLiteral(" (fs/8)"))
                       .arg(fs / 2, 0, 'g', 4));
    }
    // Exit code 0 even when PSD or SRS is null; those cases were only warned about on err.
    writeBytes(out, jsonBytes(analysisJson(summary, events, psd, srs)));
    return 0;
}

}  // namespace zelt::cli
