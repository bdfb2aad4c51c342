// SPDX-License-Identifier: GPL-3.0-or-later
// The shock and vibration measures: against the values numpy and scipy give
// for the same recording (tests/analysis/make_reference.py wrote
// reference_recording.csv and reference_values.json), and against cases
// whose answer is known without any program: a sine's PSD, white noise's
// Grms, a half-sine pulse's shock response, events cut and joined.
#include "graph/GraphModel.h"
#include "graph/ShockAnalysis.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace zelt;

namespace {

constexpr double kPi = 3.14159265358979323846;

ByteLines linesOf(const std::vector<QByteArray>& lines) { return ByteLines::fromVector(lines); }

// Reads the whole file at once and splits it into lines; finish() ends the input so the splitter
// hands over whatever it still holds. A file that fails to open records a failure but the test
// goes on with no lines.
ByteLines fileLines(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    ByteLines lines;
    LineSplitter split(lines);
    split.feed(f.readAll());
    split.finish();
    return lines;
}

// The fixture directory macro must be a string literal, since it is joined to "/" at compile time.
QString fixture(const char* name) { return QStringLiteral(ZELT_ANALYSIS_FIXTURE_DIR "/") + QLatin1String(name); }

// A regular data set built in memory: times from 0 in steps of stepMs.
ShockData regular(std::size_t n, int stepMs, const std::function<double(std::size_t)>& x,
                  const std::function<double(std::size_t)>& y = {}, const std::function<double(std::size_t)>& z = {})
{
    // Each sample i gets time i * stepMs (n = 3, stepMs = 5 gives 0, 5, 10), x from x(i), y and z
    // from their functions or 0 when none is given, 20 degrees, NaN humidity, no break and row i.
    ShockData d;
    for (std::size_t i = 0; i < n; ++i) {
        d.timeMs.push_back(static_cast<std::int64_t>(i) * stepMs);
        d.x.push_back(x(i));
        d.y.push_back(y ? y(i) : 0.0);
        d.z.push_back(z ? z(i) : 0.0);
        d.temperature.push_back(20.0);
        d.humidity.push_back(std::nan(""));
        d.breakBefore.push_back(0);
        d.row.push_back(static_cast<int>(i));
    }
    return d;
}

// |actual - expected| within rel of the scale (the largest |expected| of
// the series, so that values near 0 are compared at the series' precision).
void expectSeries(const std::vector<double>& actual, const QJsonArray& expected, double rel, const char* what)
{
    // Sizes must match before any value is compared. The tolerance is absolute, rel times the
    // largest |expected|: expected {0.001, 10} with rel 1e-9 lets both values differ by 1e-8. An
    // all-zero series gives a scale of 0, so it must match exactly.
    ASSERT_EQ(actual.size(), static_cast<std::size_t>(expected.size())) << what;
    double scale = 0;
    for (const auto v : expected)
        scale = std::max(scale, std::fabs(v.toDouble()));
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[static_cast<qsizetype>(i)].toDouble(), rel * scale) << what << " [" << i << "]";
}

// Reads the reference JSON and the recording's lines once for the whole suite into static heap
// objects, freed in TearDownTestSuite.
class ShockReference : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QFile f(fixture("reference_values.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        values_ = new QJsonObject(QJsonDocument::fromJson(f.readAll()).object());
        lines_ = new ByteLines(fileLines(fixture("reference_recording.csv")));
    }
    static void TearDownTestSuite()
    {
        delete values_;
        delete lines_;
    }
    // Parses the stored lines again on every call, so each test works on its own copy; a failed
    // parse records a failure and gives an empty data set.
    static ShockData data()
    {
        ShockReadResult r = readShockData(*lines_);
        EXPECT_TRUE(r.data) << r.error.toStdString();
        return r.data ? *r.data : ShockData{};
    }
    static const QJsonObject& ref() { return *values_; }
    static QJsonObject* values_;
    static ByteLines* lines_;
};
// Null until SetUpTestSuite runs.
QJsonObject* ShockReference::values_ = nullptr;
ByteLines* ShockReference::lines_ = nullptr;

// The order x, y, z matches the axis index 0..2 of the per-axis arrays and the JSON keys.
const char* const kAxes[3] = {"x", "y", "z"};

}  // namespace

// ---- against numpy / scipy -------------------------------------------------

TEST_F(ShockReference, SummaryAgreesWithNumpy)
{
    const ShockData d = data();
    // The reference recording is read at 100 counts per G.
    ASSERT_EQ(d.countsPerG, 100);
    const ShockSummary s = shockSummary(d);
    EXPECT_EQ(s.samples, static_cast<std::size_t>(ref()["samples"].toInt()));
    EXPECT_EQ(QString::fromLatin1(formatShockTime(s.fromMs)), ref()["from"].toString());
    EXPECT_EQ(QString::fromLatin1(formatShockTime(s.toMs)), ref()["to"].toString());  // past midnight
    ASSERT_TRUE(s.intervalSeconds);
    // The sample interval is compared to within 1e-15 seconds.
    EXPECT_NEAR(*s.intervalSeconds, ref()["intervalSeconds"].toDouble(), 1e-15);
    for (int a = 0; a < 3; ++a) {
        const QJsonObject e = ref()["axes"].toObject()[QLatin1String(kAxes[a])].toObject();
        const SeriesStats& st = s.axis[a];
        SCOPED_TRACE(kAxes[a]);
        EXPECT_NEAR(st.min, e["min"].toDouble(), 1e-12);
        EXPECT_NEAR(st.max, e["max"].toDouble(), 1e-12);
        EXPECT_NEAR(st.mean, e["mean"].toDouble(), 1e-12);
        EXPECT_NEAR(st.rms, e["rms"].toDouble(), 1e-12);
        EXPECT_NEAR(st.stdDev, e["std"].toDouble(), 1e-12);
        EXPECT_NEAR(st.peakToPeak, e["peakToPeak"].toDouble(), 1e-12);
        EXPECT_NEAR(st.crestFactor, e["crest"].toDouble(), 1e-12);
    }
    EXPECT_NEAR(s.vectorPeak, ref()["vectorPeak"].toObject()["value"].toDouble(), 1e-12);
    EXPECT_EQ(QString::fromLatin1(formatShockTime(s.vectorPeakMs)), ref()["vectorPeak"].toObject()["time"].toString());
    ASSERT_TRUE(s.temperature);
    const QJsonObject t = ref()["temperature"].toObject();
    EXPECT_NEAR(s.temperature->min, t["min"].toDouble(), 1e-12);
    EXPECT_NEAR(s.temperature->max, t["max"].toDouble(), 1e-12);
    EXPECT_NEAR(s.temperature->mean, t["mean"].toDouble(), 1e-12);
    // The summary has no humidity part for this recording, while temperature is present.
    EXPECT_FALSE(s.humidity);
}

TEST_F(ShockReference, EventsAgreeWithTheReferenceList)
{
    const ShockData d = data();
    const QJsonObject e = ref()["events"].toObject();
    // Threshold and hold-off come from the reference file, so both sides cut events with the same
    // options.
    const std::vector<ShockEvent> events =
        shockEvents(d, EventOptions{e["threshold"].toDouble(), e["holdoffSeconds"].toDouble()});
    const QJsonArray list = e["list"].toArray();
    // At least two events, so that more than one event is checked.
    ASSERT_GE(list.size(), 2);
    ASSERT_EQ(events.size(), static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject r = list[i].toObject();
        const ShockEvent& ev = events[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(ev.first, static_cast<std::size_t>(r["first"].toInt()));
        EXPECT_EQ(ev.last, static_cast<std::size_t>(r["last"].toInt()));
        EXPECT_EQ(QString::fromLatin1(formatShockTime(ev.startMs)), r["start"].toString());
        EXPECT_EQ(QString::fromLatin1(formatShockTime(ev.endMs)), r["end"].toString());
        EXPECT_EQ(QString::fromLatin1(formatShockTime(ev.vectorPeakMs)), r["peakTime"].toString());
        EXPECT_NEAR(ev.vectorPeak, r["vector"].toDouble(), 1e-12);
        // The reference recording's times are regular, so every event has a velocity change.
        ASSERT_TRUE(ev.deltaV);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(ev.peak[a], r["peak"].toArray()[a].toDouble(), 1e-12);
            EXPECT_NEAR((*ev.deltaV)[static_cast<std::size_t>(a)], r["deltaV"].toArray()[a].toDouble(), 1e-12);
        }
    }
}

TEST_F(ShockReference, PsdAgreesWithScipyWelch)
{
    const QJsonObject e = ref()["psd"].toObject();
    // The segment length comes from the reference, not from defaultPsdSegment.
    const std::optional<ShockPsd> p = shockPsd(data(), static_cast<std::size_t>(e["segment"].toInt()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->segments, 7u);  // (1100 - 256) / 128 + 1: the last 76 samples are not used
    EXPECT_NEAR(p->binHz, e["binHz"].toDouble(), 1e-12);
    expectSeries(p->frequencyHz, e["frequencyHz"].toArray(), 1e-12, "frequency");
    for (int a = 0; a < 3; ++a) {
        expectSeries(p->density[a], e[QLatin1String(kAxes[a])].toArray(), 1e-9, kAxes[a]);
        // Grms is held to a tolerance relative to its own value, unlike the density series.
        EXPECT_NEAR(p->grms[a], e["grms"].toArray()[a].toDouble(), 1e-9 * p->grms[a]) << kAxes[a];
    }
    const QJsonArray bands = e["bands"].toArray();
    ASSERT_EQ(p->bands.size(), static_cast<std::size_t>(bands.size()));
    for (qsizetype b = 0; b < bands.size(); ++b) {
        const QJsonObject band = bands[b].toObject();
        EXPECT_NEAR(p->bands[static_cast<std::size_t>(b)].centreHz, band["centreHz"].toDouble(), 1e-9);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(p->bands[static_cast<std::size_t>(b)].grms[a], band["grms"].toArray()[a].toDouble(), 1e-9)
                << "band " << b << " " << kAxes[a];
    }
}

TEST_F(ShockReference, SrsAgreesWithLfilterOnSmallwoodsCoefficients)
{
    const QJsonObject e = ref()["srs"].toObject();
    const std::optional<ShockSrs> s = shockSrs(data());  // Q 10, 1 Hz .. fs/8
    ASSERT_TRUE(s);
    // Compared exactly: Q is 10 on both sides.
    EXPECT_EQ(s->q, e["q"].toDouble());
    expectSeries(s->frequencyHz, e["frequencyHz"].toArray(), 1e-12, "frequency");
    for (int a = 0; a < 3; ++a)
        expectSeries(s->response[a], e[QLatin1String(kAxes[a])].toArray(), 1e-9, kAxes[a]);
}

// The graph window's case: its parsed table gives the same data set as the
// lines, without reading the numbers again.
TEST_F(ShockReference, TheWindowsTableGivesTheSameSamplesAsTheLines)
{
    GraphSampleTable table;
    parseRecording(*lines_, lines_->size() + 3, table);  // every line from row 3 on
    const ShockData fromLines = data();
    // First the whole recording (a last row far past its end), then rows 400 to 700.
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{0, 100000}, {400, 700}}) {
        const ShockData t = shockDataFromTable(table, first, last, 100);
        std::size_t k = 0;
        // Skips the line samples whose rows come before the range; with first = 0 the walk starts
        // from row 3.
        while (k < fromLines.size() && fromLines.row[k] < std::max(first, 3))
            ++k;
        ASSERT_GT(t.size(), 100u);
        // From there the table's samples and the line samples must agree one for one, k stepping
        // with i.
        for (std::size_t i = 0; i < t.size(); ++i, ++k) {
            ASSERT_LT(k, fromLines.size());
            ASSERT_EQ(t.row[i], fromLines.row[k]);
            EXPECT_EQ(t.timeMs[i], fromLines.timeMs[k]) << i;
            EXPECT_EQ(t.x[i], fromLines.x[k]);
            EXPECT_EQ(t.y[i], fromLines.y[k]);
            EXPECT_EQ(t.z[i], fromLines.z[k]);
            EXPECT_EQ(t.temperature[i], fromLines.temperature[k]);
            // The first sample of a selection has no break before it, even where the lines had
            // one.
            EXPECT_EQ(t.breakBefore[i], i == 0 ? 0 : fromLines.breakBefore[k]);
        }
        // The selection ends at last, or at the last row present when last lies beyond the
        // recording.
        EXPECT_EQ(t.row.back(), std::min(last, fromLines.row.back()));
    }
}

// ---- reading recordings ----------------------------------------------------

TEST(ShockRead, LayoutsOfDownloadsAndCapturesAreRead)
{
    const QByteArray marker = QByteArray("//\x81\xAB" "Irregular Record //");
    const ShockReadResult r = readShockData(linesOf({
        "Start Year=2024 @1G=10",
        "date time,x(G),y(G),z(G),temperature(C)",
        "OK",
        "2024/12/31 23:59:59.995,  2, -1, 10, -1.5, 45",  // humidity column
        marker,
        QByteArray("\x81") + "024/12/31 23:59:59.990,  1,  0, 10, 21.3",  // time ran back: year from before
        "2025/01/01 00:00:00.0005,  3,  0, 10, 21.3",  // four-digit fraction: the window drops its third digit
        "//Bad Record: 67090G //",
    }));
    ASSERT_TRUE(r.data) << r.error.toStdString();
    const ShockData& d = *r.data;
    // The marker line and the "Bad Record" line are not samples.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.countsPerG, 10);
    EXPECT_EQ(formatShockTime(d.timeMs[0]), QByteArray("2024/12/31 23:59:59.995"));
    EXPECT_EQ(formatShockTime(d.timeMs[1]), QByteArray("2024/12/31 23:59:59.990"));
    EXPECT_EQ(formatShockTime(d.timeMs[2]), QByteArray("2025/01/01 00:00:00.005"));
    // Counts are divided by the header's 10 counts per G: 2 counts is 0.2 G, 10 counts 1 G.
    EXPECT_EQ(d.x[0], 0.2);
    EXPECT_EQ(d.y[0], -0.1);
    EXPECT_EQ(d.z[0], 1.0);
    // Temperature and humidity are taken as written, not scaled.
    EXPECT_EQ(d.temperature[0], -1.5);
    EXPECT_EQ(d.humidity[0], 45.0);
    EXPECT_TRUE(std::isnan(d.humidity[1]));
    // The marker line between the first and second sample puts a break before the second.
    EXPECT_EQ((std::vector<unsigned char>{0, 1, 0}), d.breakBefore);
    EXPECT_EQ((std::vector<int>{3, 5, 6}), d.row);

    // A capture listing: seconds counted on past 59 from the start's minute,
    // a one-digit hour after a blank.
    const ShockReadResult c = readShockData(linesOf({
        "Start Time=2024/06/24 9:59:58 @1G=50",
        "n reply",
        "2024/06/24  9:59:00.005,  1,  2,  3, 24.1",
        "2024/06/24  9:59:125.005,  1,  2,  3, 24.1",
        "End=>2024/06/24 10:01:05",
    }));
    ASSERT_TRUE(c.data);
    // The "n reply" and "End=>" lines are not samples.
    ASSERT_EQ(c.data->size(), 2u);
    EXPECT_EQ(formatShockTime(c.data->timeMs[0]), QByteArray("2024/06/24 09:59:00.005"));
    // 9:59 plus 125 seconds is 10:01:05, and the hour is shown with two digits.
    EXPECT_EQ(formatShockTime(c.data->timeMs[1]), QByteArray("2024/06/24 10:01:05.005"));
    // 3 counts at 50 counts per G is 0.06 G.
    EXPECT_EQ(c.data->z[1], 0.06);
}

TEST(ShockRead, WhatIsNoRecordingIsRefusedWithAReason)
{
    // Neither no lines nor a single blank line is a recording.
    EXPECT_FALSE(readShockData(linesOf({})).data);
    EXPECT_FALSE(readShockData(linesOf({""})).data);
    // Without a "Start" line the data is refused, and the reason names it.
    const ShockReadResult notStart = readShockData(linesOf({"date,x,y,z", "2024/06/24 09:00:00.000,1,2,3,20.0"}));
    EXPECT_FALSE(notStart.data);
    EXPECT_TRUE(notStart.error.contains(QStringLiteral("Start"))) << notStart.error.toStdString();
    // A recording with no sample in it is a recording, with no samples.
    const ShockReadResult empty = readShockData(linesOf({"Start Year=2024", "Date,Xaxis,Yaxis,Zaxis,Temp"}));
    ASSERT_TRUE(empty.data);
    EXPECT_TRUE(empty.data->empty());
    EXPECT_EQ(empty.data->countsPerG, 1);  // no "@1G=": counts are G
}

TEST(ShockRead, TimesAreWrittenAndReadAsTheFileWritesThem)
{
    struct Case {
        const char* text;
        const char* shown;  // nullptr: refused
    };
    // The reference day for time-only texts: 2024/02/28.
    const std::int64_t day = *parseShockTime("2024/02/28 12:00:00");
    // Accepted: a leap day, an ISO "T" separator, a one-digit fraction (shown as .500), a time
    // alone and blanks around the text. Refused: month 13, a date alone, hour 24, no seconds, a
    // four-digit fraction, trailing text and the empty string. A recording line with a four-digit
    // fraction is still read.
    const Case cases[] = {
        {"2024/02/29 23:59:59.999", "2024/02/29 23:59:59.999"},
        {"2024-03-01T00:00:00", "2024/03/01 00:00:00.000"},
        {"1999/12/31 08:05:03.5", "1999/12/31 08:05:03.500"},
        {"13:14:15.016", "2024/02/28 13:14:15.016"},  // on dayOf's date
        {"  2024/06/24 09:00:00.000 ", "2024/06/24 09:00:00.000"},
        {"2024/13/01 00:00:00", nullptr},
        {"2024/06/24", nullptr},
        {"24:00:00", nullptr},
        {"09:00", nullptr},
        {"09:00:00.1234", nullptr},
        {"09:00:00x", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::int64_t> t = parseShockTime(c.text, day);
        // A null shown text marks a case that must be refused.
        if (!c.shown) {
            EXPECT_FALSE(t) << c.text;
            continue;
        }
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(formatShockTime(*t), QByteArray(c.shown)) << c.text;
    }
}

TEST(ShockRead, ATimeSelectionKeepsItsBoundsAndBreaksWhereItLeftSamplesOut)
{
    // x equals the index, and times run 0, 100 .. 900 ms.
    ShockData d = regular(10, 100, [](std::size_t i) { return double(i); });
    d.breakBefore[8] = 1;
    // 200 to 500 ms keeps indices 2 to 5.
    const ShockData s = selectTimes(d, 200, 500);  // inclusive
    EXPECT_EQ((std::vector<double>{2, 3, 4, 5}), s.x);
    // No break: the selection is one unbroken stretch, and the break before index 8 lies outside
    // it.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), s.breakBefore);
    // Time running back: the samples outside are left out, and the gap breaks.
    d.timeMs = {0, 100, 200, 900, 300, 400, 500, 600, 700, 800};
    const ShockData back = selectTimes(d, std::nullopt, 550);
    // The 900 ms sample lies past 550 and is left out, so the sample after it (the fourth kept)
    // gets a break.
    EXPECT_EQ((std::vector<double>{0, 1, 2, 4, 5, 6}), back.x);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 1, 0, 0}), back.breakBefore);
    // A start after every time selects nothing.
    EXPECT_EQ(selectTimes(d, 10000, std::nullopt).size(), 0u);
}

// ---- events ----------------------------------------------------------------

// A recording of whole-G counts, one line a 10 ms step from 09:00:00.000,
// with marker lines where a line says "marker" and a time of its own where a
// line gives one.
ShockData eventData(const std::vector<std::pair<const char*, int>>& rows)
{
    // "@1G=1" makes every count one G.
    std::vector<QByteArray> lines = {"Start Year=2024 @1G=1", "date time,x(G),y(G),z(G),temperature(C)"};
    int ms = 0;
    for (const auto& [what, x] : rows) {
        // A marker row adds a marker line and no sample, and time does not advance.
        if (QByteArray(what) == "marker") {
            lines.push_back("//\x81\xAB" "Irregular Record //");
            continue;
        }
        // A non-empty first element sets the sample's time in ms; {"500", 3} puts it at
        // 09:00:00.500.
        if (*what)
            ms = QByteArray(what).toInt();
        // Seconds with two digits, milliseconds with three, x right-aligned in three places: 1230
        // ms is "09:00:01.230".
        lines.push_back(QStringLiteral("2024/06/24 09:00:%1.%2,%3,  0,  0, 20.0")
                            .arg(ms / 1000, 2, 10, QLatin1Char('0'))
                            .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                            .arg(x, 3)
                            .toLatin1());
        // Every sample line advances 10 ms from the last.
        ms += 10;
    }
    const ShockReadResult r = readShockData(linesOf(lines));
    EXPECT_TRUE(r.data);
    return r.data ? *r.data : ShockData{};
}

TEST(ShockEvents, RunsAreCutAtBreaksAndJoinedWithinTheHoldOff)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> rows;
        double threshold, holdOff;
        std::vector<std::pair<std::size_t, std::size_t>> events;  // sample indices
    };
    // Runs at samples 1 and 2 and at sample 6; the last of the first run (20 ms) and the start of
    // the second (60 ms) are 40 ms apart.
    const std::vector<std::pair<const char*, int>> twoRuns = {
        {"", 0}, {"", 3}, {"", 3}, {"", 0}, {"", 0}, {"", 0}, {"", 4}, {"", 0}};
    // Events are pairs of first and last sample index. In the time-running-back case, "5" drops
    // time to 5 ms after 20 ms. In the gap case, "500" opens a 490 ms gap: the irregular step
    // splits the runs although the 1 s hold-off would join them.
    const Case cases[] = {
        {"at the threshold counts", {{"", 0}, {"", 2}, {"", 0}}, 2.0, 1.0, {{1, 1}}},
        {"below it does not", {{"", 0}, {"", 2}, {"", 0}}, 2.0000001, 1.0, {}},
        {"a negative value counts by its magnitude", {{"", 0}, {"", -5}, {"", 0}}, 2.0, 1.0, {{1, 1}}},
        {"runs within the hold-off join", twoRuns, 2.0, 0.05, {{1, 6}}},
        {"the hold-off is strict: 40 ms apart is not less than 0.04 s", twoRuns, 2.0, 0.04, {{1, 2}, {6, 6}}},
        {"a zero hold-off keeps a run whole", twoRuns, 2.0, 0.0, {{1, 2}, {6, 6}}},
        {"a marker line splits a run", {{"", 3}, {"", 3}, {"marker", 0}, {"", 3}, {"", 3}}, 2.0, 1.0, {{0, 1}, {2, 3}}},
        {"a marker between runs stops the joining",
         {{"", 3}, {"", 0}, {"marker", 0}, {"", 0}, {"", 3}}, 2.0, 1.0, {{0, 0}, {3, 3}}},
        {"time running back splits", {{"", 0}, {"", 3}, {"", 3}, {"5", 3}, {"", 3}, {"", 0}}, 2.0, 1.0, {{1, 2}, {3, 4}}},
        {"a gap in the steps splits", {{"", 0}, {"", 3}, {"", 0}, {"", 0}, {"", 0}, {"500", 3}, {"", 0}}, 2.0, 1.0,
         {{1, 1}, {5, 5}}},
        {"nothing at or above", {{"", 1}, {"", -1}}, 2.0, 1.0, {}},
        {"the last sample ends an open event", {{"", 0}, {"", 0}, {"", 3}}, 2.0, 1.0, {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ShockEvent> events = shockEvents(eventData(c.rows), EventOptions{c.threshold, c.holdOff});
        std::vector<std::pair<std::size_t, std::size_t>> got;
        for (const ShockEvent& e : events)
            got.emplace_back(e.first, e.last);
        EXPECT_EQ(got, c.events);
    }
}

TEST(ShockEvents, PeaksDurationAndVelocityChangeOfAnEvent)
{
    // 100 samples at 10 ms; x is 5 G on samples 40 .. 49, y -3 G on 45 and
    // +3 G on 47 (the first of equal magnitudes is its peak), z 1 G throughout.
    const ShockData d = regular(
        100, 10, [](std::size_t i) { return i >= 40 && i < 50 ? 5.0 : 0.0; },
        [](std::size_t i) { return i == 45 ? -3.0 : i == 47 ? 3.0 : 0.0; }, [](std::size_t) { return 1.0; });
    // One event spanning samples 40 to 49.
    const std::vector<ShockEvent> events = shockEvents(d, EventOptions{2.0, 1.0});
    ASSERT_EQ(events.size(), 1u);
    const ShockEvent& e = events[0];
    EXPECT_EQ(e.first, 40u);
    EXPECT_EQ(e.last, 49u);
    EXPECT_EQ(e.startMs, 400);
    EXPECT_EQ(e.endMs, 490);
    // The duration is endMs - startMs, 490 - 400 ms, not the count of samples times the step.
    EXPECT_DOUBLE_EQ(e.durationSeconds, 0.09);
    EXPECT_EQ(e.peak[0], 5.0);
    EXPECT_EQ(e.peak[1], -3.0);
    EXPECT_EQ(e.peak[2], 1.0);
    // sqrt(5² + 3² + 1²) at sample 45, the first of the two samples where |y| is 3.
    EXPECT_DOUBLE_EQ(e.vectorPeak, std::sqrt(35.0));
    EXPECT_EQ(e.vectorPeakMs, 450);
    // ΔV = dt Σ (a - mean) g: x's mean over the data set is 0.5 G, y's 0,
    // z's 1 (so its ΔV is 0).
    ASSERT_TRUE(e.deltaV);
    // x's mean is 10 × 5 / 100 = 0.5 G, so each of the 10 event samples adds 4.5 G over 0.01 s;
    // times g that is about 4.41 m/s. y's -3 and +3 cancel.
    EXPECT_NEAR((*e.deltaV)[0], 0.01 * 10 * 4.5 * 9.80665, 1e-12);
    EXPECT_NEAR((*e.deltaV)[1], 0.0, 1e-12);
    EXPECT_NEAR((*e.deltaV)[2], 0.0, 1e-12);

    // Irregular times: events still, but no velocity change.
    ShockData irregular = d;
    // A single step off by 3 ms, far outside the event, is enough to remove the velocity change.
    irregular.timeMs[10] += 3;
    const std::vector<ShockEvent> noDv = shockEvents(irregular, EventOptions{2.0, 1.0});
    ASSERT_EQ(noDv.size(), 1u);
    EXPECT_FALSE(noDv[0].deltaV);
}

// ---- PSD: known answers ----------------------------------------------------

TEST(ShockPsdKnown, ASinesPsdIntegratesToHalfItsSquaredAmplitude)
{
    struct Case {
        double amplitude, hz, offset;
        std::size_t samples, segment;
        double tolerance;  // relative
    };
    // Sampling every 5 ms makes 200 Hz, so a bin is 200 / segment Hz. 25 Hz is bin 128 of 1024 and
    // 12.5 Hz bin 256 of 4096. For 600 samples of 256, (600 - 256) / 128 + 1 = 3 segments use 512
    // samples.
    const Case cases[] = {
        {0.8, 25.0, 0.0, 4096, 1024, 1e-12},     // on a bin: exact
        {2.5, 12.5, 1.0, 72000, 0, 1e-12},       // default segment 4096, with 1 G on top
        {0.3, 17.3, -0.4, 10000, 2048, 2e-3},    // between bins: the window's leakage stays in the sum
        {1.0, 50.0, 0.0, 600, 256, 1e-12},       // segments from the first sample, the rest unused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const ShockData d = regular(c.samples, 5, [&](std::size_t i) {
            return c.offset + c.amplitude * std::sin(2 * kPi * c.hz * static_cast<double>(i) * 0.005);
        });
        const std::optional<ShockPsd> p = shockPsd(d, c.segment);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->binHz, 200.0 / static_cast<double>(p->segment), 1e-12);
        // Segments overlap by half: each starts segment / 2 samples after the last.
        EXPECT_EQ(p->segments, (c.samples - p->segment) / (p->segment / 2) + 1);
        const double half = c.amplitude * c.amplitude / 2;
        // A sine of amplitude A carries A² / 2 (0.32 for 0.8), and the offset adds nothing to it.
        EXPECT_NEAR(p->grms[0] * p->grms[0], half, c.tolerance * half);
        double sum = 0;
        // Summing density times bin width gives the same power as grms².
        for (double v : p->density[0])
            sum += v * p->binHz;
        EXPECT_NEAR(sum, half, c.tolerance * half);
        // The peak sits at the sine's frequency; the band holding it has the power.
        const auto top = std::max_element(p->density[0].begin(), p->density[0].end()) - p->density[0].begin();
        // The largest density lies within one bin of the sine's frequency.
        EXPECT_NEAR(p->frequencyHz[static_cast<std::size_t>(top)], c.hz, p->binHz);
        double bandMax = 0;
        // The band is the one whose lower edge is at or below the sine's frequency and whose upper
        // edge is above it.
        for (const OctaveBand& b : p->bands)
            if (b.lowerHz <= c.hz && c.hz < b.upperHz)
                bandMax = b.grms[0];
        EXPECT_GT(bandMax * bandMax, 0.9 * half);
        // y is 0 throughout, so its grms is exactly 0.
        EXPECT_EQ(p->grms[1], 0.0);
    }
}

TEST(ShockPsdKnown, WhiteNoisesGrmsIsItsStandardDeviation)
{
    // A fixed seed makes the noise, and so the result, the same on every run.
    std::mt19937_64 random(20240624);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> noise(72000);
    for (double& v : noise)
        v = 1.0 + 0.7 * uniform(random);  // σ = 0.7 / sqrt(3), on a 1 G offset
    const ShockData d = regular(noise.size(), 5, [&](std::size_t i) { return noise[i]; });
    const std::optional<ShockPsd> p = shockPsd(d);
    ASSERT_TRUE(p);
    // 72000 samples get the default of 4096, the largest segment.
    EXPECT_EQ(p->segment, 4096u);
    const double sigma = seriesStats(noise.data(), noise.size()).stdDev;
    EXPECT_NEAR(p->grms[0], sigma, 0.01 * sigma);
    // Flat: the mean density over the upper half of the band is σ² / (fs/2).
    double upper = 0;
    std::size_t count = 0;
    // From the middle bin up to, but not including, the last.
    for (std::size_t k = p->density[0].size() / 2; k + 1 < p->density[0].size(); ++k, ++count)
        upper += p->density[0][k];
    // fs / 2 is 100 Hz, so a flat density is σ² / 100, to within 3 %.
    EXPECT_NEAR(upper / static_cast<double>(count), sigma * sigma / 100.0, 0.03 * sigma * sigma / 100.0);
}

TEST(ShockPsdKnown, SegmentRulesAndWhereNoPsdApplies)
{
    // The default is a power of two no larger than the count and at most 4096, and 0 for fewer
    // than 2 samples: 1100 gives 1024, 4095 gives 2048.
    for (const auto& [samples, segment] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 0}, {1, 0}, {2, 2}, {1100, 1024}, {4095, 2048}, {4096, 4096}, {72000, 4096}})
        EXPECT_EQ(defaultPsdSegment(samples), segment) << samples;
    const ShockData d = regular(1000, 5, [](std::size_t i) { return std::sin(0.3 * static_cast<double>(i)); });
    // A segment equal to the data's length is accepted, though 1000 is no power of two.
    EXPECT_TRUE(shockPsd(d, 1000));
    EXPECT_FALSE(shockPsd(d, 1002));  // longer than the data
    EXPECT_FALSE(shockPsd(d, 255));   // odd
    // A segment of 2 is refused.
    EXPECT_FALSE(shockPsd(d, 2));
    // Three samples give no PSD with the default segment.
    EXPECT_FALSE(shockPsd(regular(3, 5, [](std::size_t) { return 1.0; })));
    ShockData irregular = d;
    // A single irregular step refuses both PSD and SRS.
    irregular.timeMs[500] += 2;
    EXPECT_FALSE(shockPsd(irregular));
    EXPECT_FALSE(shockSrs(irregular));
}

// ---- SRS: known answers ----------------------------------------------------

// A half-sine pulse of amplitude A and duration T = 0.1 s sampled at 1 ms,
// then at rest for 2 s. For fn T << 1 the oscillator takes the pulse as an
// impulse of velocity change 2AT/π and rings at 2π fn × 2AT/π = 4 A fn T
// (less ~7 % from Q = 10 damping before its first peak); for fn T >> 1 it
// follows the pulse (→ A); in between the spectrum peaks near 1.7 A around
// fn T ≈ 0.8.
TEST(ShockSrsKnown, AHalfSinePulsesSpectrumHasItsKnownShape)
{
    const double amplitude = 10.0, duration = 0.1;
    // 2101 samples at 1 ms span 2.1 s; the pulse covers t up to 0.1 s and the signal is 0 after
    // it.
    const ShockData d = regular(2101, 1, [&](std::size_t i) {
        const double t = static_cast<double>(i) * 0.001;
        return t <= duration ? amplitude * std::sin(kPi * t / duration) : 0.0;
    });
    SrsOptions o;
    // fn T then runs from 0.025 to 10.
    o.fromHz = 0.25;
    o.toHz = 100;
    const std::optional<ShockSrs> s = shockSrs(d, o);
    ASSERT_TRUE(s);
    const std::vector<double>& f = s->frequencyHz;
    const std::vector<double>& r = s->response[0];
    // Low frequencies: 4 A fn T less the damping, and a slope of 1 (6 dB/octave).
    for (std::size_t k = 0; k < f.size() && f[k] * duration <= 0.05; ++k) {
        const double ratio = r[k] / (4 * amplitude * f[k] * duration);
        EXPECT_GT(ratio, 0.88) << f[k];
        EXPECT_LT(ratio, 1.0) << f[k];
        // Twelve twelfth-octave steps are one octave, so on the slope the response doubles.
        if (k + 12 < f.size()) {
            EXPECT_NEAR(r[k + 12] / r[k], 2.0, 0.04) << f[k];
        }
    }
    // The peak.
    const std::size_t top = static_cast<std::size_t>(std::max_element(r.begin(), r.end()) - r.begin());
    EXPECT_GT(r[top] / amplitude, 1.55);
    EXPECT_LT(r[top] / amplitude, 1.77);
    EXPECT_GT(f[top] * duration, 0.6);
    EXPECT_LT(f[top] * duration, 1.0);
    // High frequencies: the pulse's own peak.
    EXPECT_NEAR(r.back() / amplitude, 1.0, 0.06);
    // A y of 0 gives a zero response at every frequency.
    EXPECT_EQ(s->response[1], std::vector<double>(f.size(), 0.0));
}

TEST(ShockSrsKnown, FrequenciesAreTwelfthOctavesUpToAnEighthOfTheRate)
{
    // At 200 Hz the default range ends at an eighth of the rate, 25 Hz.
    const ShockData d = regular(2000, 5, [](std::size_t i) { return std::sin(0.2 * static_cast<double>(i)); });
    const std::optional<ShockSrs> s = shockSrs(d);
    ASSERT_TRUE(s);
    // 2^(56/12) = 25.4 Hz would lie past 25 Hz.
    ASSERT_EQ(s->frequencyHz.size(), 56u);  // 1 Hz .. 25 Hz: 2^(55/12) = 23.8 Hz is the last
    EXPECT_DOUBLE_EQ(s->frequencyHz.front(), 1.0);
    EXPECT_NEAR(s->frequencyHz[12], 2.0, 1e-12);
    EXPECT_NEAR(s->frequencyHz.back(), std::pow(2.0, 55.0 / 12.0), 1e-12);
    EXPECT_EQ(srsFrequencies(1, 2).size(), 13u);  // the end is reached exactly
    // A start above the end, or a start of 0, gives no frequencies.
    EXPECT_TRUE(srsFrequencies(2, 1).empty());
    EXPECT_TRUE(srsFrequencies(0, 1).empty());
    SrsOptions low;
    low.q = 0.5;  // not underdamped
    EXPECT_FALSE(shockSrs(d, low));
    SrsOptions aboveNyquist;
    aboveNyquist.fromHz = 100;
    aboveNyquist.toHz = 150;
    // Frequencies from 100 Hz up lie at and above half the 200 Hz rate, so no SRS is given.
    EXPECT_FALSE(shockSrs(d, aboveNyquist));
}

TEST(ShockSrsKnown, ProgressIsReportedAndCanStopIt)
{
    const ShockData d = regular(2000, 5, [](std::size_t i) { return std::sin(0.2 * static_cast<double>(i)); });
    std::vector<std::size_t> done;
    // The callback receives done and total counts of frequencies; returning true lets the
    // computation go on.
    const std::optional<ShockSrs> s = shockSrs(d, {}, [&](std::size_t n, std::size_t total) {
        EXPECT_EQ(total, 56u);
        done.push_back(n);
        return true;
    });
    ASSERT_TRUE(s);
    ASSERT_FALSE(done.empty());
    // The last report covers all 56 frequencies, and the counts never fall.
    EXPECT_EQ(done.back(), 56u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    int calls = 0;
    // The callback returns false on its second call: the SRS is dropped, and no later call is
    // made.
    EXPECT_FALSE(shockSrs(d, {}, [&](std::size_t, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// The window computes off its GUI thread: the same data on several threads
// at once give the same numbers (FFTW's planner is shared).
TEST(ShockThreads, MeasuresOnSeveralThreadsAgree)
{
    const ShockData d = regular(20000, 5, [](std::size_t i) { return std::sin(0.37 * static_cast<double>(i)); },
                                [](std::size_t i) { return std::cos(0.11 * static_cast<double>(i)); });
    // The reference results are computed on this thread before any other starts.
    const ShockPsd psd = *shockPsd(d, 512);
    const ShockSrs srs = *shockSrs(d);
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 5; ++k) {
                // Odd threads use 512 and must match the reference density; even threads use 1024
                // and need only succeed. Every thread's SRS for y must match.
                const std::optional<ShockPsd> p = shockPsd(d, t % 2 ? 512 : 1024);
                const std::optional<ShockSrs> s = shockSrs(d);
                if (p && s && (t % 2 == 0 || p->density[0] == psd.density[0]) && s->response[1] == srs.response[1])
                    ++same;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // 4 threads times 5 rounds: each round must have agreed.
    EXPECT_EQ(same.load(), 20);
}
