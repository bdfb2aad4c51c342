// SPDX-License-Identifier: GPL-3.0-or-later
// Record encoding and the canned recordings, checked against hand-made hex
// and against an independent decoder written from the record layout.
#include "sim/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace zelt::sim;

namespace {

// True when every character is 0-9 or A-F. Lowercase hex fails, and an empty string passes.
bool isUpperHexText(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

// Byte index k is the two hex characters at 2k and 2k+1, e.g. index 1 of "5A6B..." is 0x6B.
int byteAt(const std::string& rec, int index) { return std::stoi(rec.substr(static_cast<std::size_t>(index) * 2, 2), nullptr, 16); }

// humidity -1 and zero hundredths and thousandths stand for fields the record is too short to
// carry.
struct Decoded {
    int month, cycle, day, hour, minute, second;
    int tempTenths;
    int x, y, z;
    int hundredths = 0, humidity = -1, thousandths = 0;
};

// Two's complement of one byte: 0xF4 (244) gives -12, and 0x7F stays 127.
int signed8(int b) { return b >= 128 ? b - 256 : b; }

// Reads a record the way the tool must: bit fields, one's complement degrees.
Decoded decode(const std::string& rec)
{
    Decoded d{};
    const int b0 = byteAt(rec, 0), b1 = byteAt(rec, 1), b2 = byteAt(rec, 2), b3 = byteAt(rec, 3);
    // Worked on "5A6B": b0 = 0x5A gives month 5 and cycle 2. Day is ((0x5A & 3) << 3) | (0x6B >>
    // 5) = 16 | 3 = 19, and hour is 0x6B & 0x1F = 11.
    d.month = b0 >> 4;
    d.cycle = (b0 >> 2) & 3;
    d.day = ((b0 & 3) << 3) | (b1 >> 5);
    d.hour = b1 & 0x1F;
    d.minute = b2 >> 2;
    d.second = ((b2 & 3) << 4) | (b3 >> 4);
    const int tenths = b3 & 0x0F;
    d.x = signed8(byteAt(rec, 4));
    d.y = signed8(byteAt(rec, 5));
    d.z = signed8(byteAt(rec, 6));
    const int whole = signed8(byteAt(rec, 7));
    // Negative whole degrees are one's complement: 0xFF (-1) with digit 5 gives -(0*10+5) = -5,
    // i.e. -0.5 C, and 0xFE (-2) with digit 5 gives -15. Non-negative ones are plain, e.g. 0x19
    // (25) with 3 gives 253.
    d.tempTenths = whole >= 0 ? whole * 10 + tenths : -((-whole - 1) * 10 + tenths);
    // 18 hex characters carry a ninth byte of hundredths, 20 add a tenth byte of humidity, and 21
    // add one final thousandths digit.
    if (rec.size() >= 18)
        d.hundredths = byteAt(rec, 8);
    if (rec.size() >= 20)
        d.humidity = byteAt(rec, 9);
    if (rec.size() >= 21)
        d.thousandths = rec[20] - '0';
    return d;
}

// Milliseconds of every record, the year taken from the start year and
// moved on whenever the month goes back.
std::vector<long long> timeline(const Recording& r)
{
    std::vector<long long> t;
    // lastMonth starts at 0, so the first record never moves the year.
    int year = r.startYear, lastMonth = 0;
    for (const auto& rec : r.records) {
        const Decoded d = decode(rec);
        // A drop from December (12) to January (1) moves the year on, e.g. from 2024 to 2025.
        if (d.month < lastMonth)
            ++year;
        lastMonth = d.month;
        // The sub-second part is hundredths*10 plus the thousandths digit, e.g. 12 and 5 give 125
        // ms.
        t.push_back(toMillis(DateTime{year, d.month, d.day, d.hour, d.minute, d.second,
                                      d.hundredths * 10 + d.thousandths}));
    }
    return t;
}

}  // namespace

TEST(SimCalendar, DaysFromCivilKnownDates)
{
    struct Case {
        int y, m, d;
        // Days since 1970-01-01, so the day before it gives -1.
        long long days;
    } cases[] = {{1970, 1, 1, 0}, {2000, 3, 1, 11017}, {2024, 2, 29, 19782}, {2024, 12, 31, 20088}, {1969, 12, 31, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(daysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        civilFromDays(c.days, &y, &m, &d);
        // civilFromDays must give the same date back; it is packed as yyyymmdd so one comparison
        // checks all three parts.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    // 23:59:59.995 plus 5 ms must roll over day, month and year at once.
    const DateTime t = fromMillis(toMillis(DateTime{2024, 12, 31, 23, 59, 59, 995}) + 5);
    EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20250101);
    // Every field is non-negative, so a sum of 0 means all of them are zero.
    EXPECT_EQ(t.hour + t.minute + t.second + t.millis, 0);
}

TEST(SimRecordEncoding, TemperatureBytes)
{
    struct Case {
        int tenths, whole, digit;
    } cases[] = {{253, 0x19, 3}, {-5, 0xFF, 5}, {-15, 0xFE, 5}, {-20, 0xFD, 0},
                 {0, 0x00, 0},   {-9, 0xFF, 9}, {-1270, 0x80, 0}, {1270, 0x7F, 0}};
    for (const auto& c : cases) {
        int whole = -1, digit = -1;
        encodeTemperature(c.tenths, &whole, &digit);
        EXPECT_EQ(whole, c.whole) << c.tenths;
        EXPECT_EQ(digit, c.digit) << c.tenths;
    }
}

TEST(SimRecordEncoding, HandMadeRecords)
{
    struct Case {
        RecordFields f;
        const char* hex;
    } cases[] = {
        // May, cycle 2, the 19th 11:37:45.23, 25.3 C, X 5 Y -12 Z 20.
        {{5, 2, 19, 11, 37, 45, 253, 5, -12, 20, 23, -1, -1}, "5A6B96D305F4141917"},
        // Dec 31 23:59:59, cycle 3, -0.5 C, extreme counts, no optional fields.
        {{12, 3, 31, 23, 59, 59, -5, -128, 127, 0, -1, -1, -1}, "CFF7EFB5807F00FF"},
        // Jan 1 midnight, -1.5 C, humidity 55 %.
        {{1, 0, 1, 0, 0, 0, -15, 0, 0, 0, 0, 55, -1}, "10200005000000FE0037"},
        // Fast sampling: 12:00:00.125, thousandths digit 5, no humidity sensor.
        {{6, 1, 24, 12, 0, 0, 241, 40, -25, 3, 12, 0, 5}, "670C000128E703180C005"},
    };
    // Fields given as -1 are left out of the hex, e.g. the second case ends after its 16
    // characters. A field given as 0 is still written, as in the fourth case's humidity.
    for (const auto& c : cases)
        EXPECT_EQ(encodeRecord(c.f), c.hex);
    // The leading bytes named in the record layout.
    const std::string rec = cases[0].hex;
    EXPECT_EQ(rec.substr(0, 4), "5A6B");
}

TEST(SimRecordEncoding, DecodesBackToTheFields)
{
    // Every field is set, including negative counts and a negative temperature, so each bit field
    // and sign path is exercised.
    RecordFields f{8, 1, 30, 17, 5, 33, -27, -90, 64, -1, 99, 12, 7};
    const Decoded d = decode(encodeRecord(f));
    EXPECT_EQ(d.month, 8);
    EXPECT_EQ(d.cycle, 1);
    EXPECT_EQ(d.day, 30);
    EXPECT_EQ(d.hour, 17);
    EXPECT_EQ(d.minute, 5);
    EXPECT_EQ(d.second, 33);
    EXPECT_EQ(d.tempTenths, -27);
    EXPECT_EQ(d.x, -90);
    EXPECT_EQ(d.y, 64);
    EXPECT_EQ(d.z, -1);
    EXPECT_EQ(d.hundredths, 99);
    EXPECT_EQ(d.humidity, 12);
    EXPECT_EQ(d.thousandths, 7);
}

TEST(SimRecordings, ShapeOfEachRecording)
{
    struct Case {
        RecordingKind kind;
        std::size_t count;
        std::size_t length;  // 0: mixed on purpose
        char interval, sampling;
    } cases[] = {
        {RecordingKind::Default, 3600, 18, 'a', '0'},  {RecordingKind::Humidity, 1200, 20, 'b', '0'},
        {RecordingKind::Fast, 2000, 21, 'a', 'A'},     {RecordingKind::YearEnd, 720, 18, 'c', '0'},
        {RecordingKind::Full, 72020, 18, 'A', '0'},    {RecordingKind::Bad, 72100, 0, 'a', '0'},
        {RecordingKind::Irregular, 600, 18, 'a', '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(recordingName(c.kind));
        const Recording r = makeRecording(c.kind);
        EXPECT_EQ(r.records.size(), c.count);
        EXPECT_EQ(r.intervalCode, c.interval);
        EXPECT_EQ(r.samplingCode, c.sampling);
        EXPECT_EQ(r.startYear, 2024);
        // Bad mixes record lengths on purpose, so only its count and codes are checked.
        if (c.length == 0)
            continue;
        for (const auto& rec : r.records) {
            ASSERT_EQ(rec.size(), c.length) << rec;
            ASSERT_TRUE(isUpperHexText(rec)) << rec;
        }
    }
}

TEST(SimRecordings, SameSeedSameRecordingOtherSeedOther)
{
    // Equal seeds give equal records and different seeds give different ones.
    EXPECT_EQ(makeRecording(RecordingKind::Default, 7).records, makeRecording(RecordingKind::Default, 7).records);
    EXPECT_NE(makeRecording(RecordingKind::Default, 7).records, makeRecording(RecordingKind::Default, 8).records);
    EXPECT_EQ(makeRecording(RecordingKind::Bad, 3).records, makeRecording(RecordingKind::Bad, 3).records);
}

TEST(SimRecordings, DefaultHasShockNegativeTemperaturesAndOneDayChange)
{
    const Recording r = makeRecording(RecordingKind::Default);
    int minTemp = 1000, maxTemp = -1000, maxCount = 0, cycleSteps = 0;
    // prev starts as the first record, so the first loop pass compares that record with itself.
    Decoded prev = decode(r.records.front());
    EXPECT_EQ(prev.cycle, 0);
    for (const auto& rec : r.records) {
        const Decoded d = decode(rec);
        minTemp = std::min(minTemp, d.tempTenths);
        maxTemp = std::max(maxTemp, d.tempTenths);
        maxCount = std::max({maxCount, std::abs(d.x), std::abs(d.y), std::abs(d.z)});
        if (d.day != prev.day) {
            // The 2-bit cycle counter goes up by one on each day change, wrapping from 3 to 0.
            EXPECT_EQ(d.cycle, (prev.cycle + 1) & 3);
            ++cycleSteps;
        } else {
            EXPECT_EQ(d.cycle, prev.cycle);
        }
        prev = d;
    }
    EXPECT_LT(minTemp, -10);  // below -1.0 C: whole-degree bytes FE and lower occur
    EXPECT_GT(maxTemp, 10);
    EXPECT_GE(maxCount, 100);  // the shock
    EXPECT_EQ(cycleSteps, 1);  // crosses one midnight
    const auto t = timeline(r);
    // One-second records: every step of the timeline is 1000 ms.
    for (std::size_t k = 1; k < t.size(); ++k)
        ASSERT_EQ(t[k] - t[k - 1], 1000) << k;
}

TEST(SimRecordings, YearEndGoesFromDecemberToJanuary)
{
    const Recording r = makeRecording(RecordingKind::YearEnd);
    std::vector<int> months;
    for (const auto& rec : r.records) {
        const int m = decode(rec).month;
        // Keeps each run of equal months once, so {12, 1} means one December run followed by one
        // January run.
        if (months.empty() || months.back() != m)
            months.push_back(m);
    }
    EXPECT_EQ(months, (std::vector<int>{12, 1}));
    const Decoded first = decode(r.records.front()), last = decode(r.records.back());
    EXPECT_EQ(first.day, 31);
    EXPECT_EQ(last.day, 1);
    EXPECT_EQ(last.cycle, 1);
    const auto t = timeline(r);
    // timeline moved the year on at January, so the last record falls in 2025.
    EXPECT_EQ(fromMillis(t.back()).year, 2025);
    for (std::size_t k = 1; k < t.size(); ++k)
        ASSERT_EQ(t[k] - t[k - 1], 10000) << k;
}

TEST(SimRecordings, FullRecordingCyclesThroughTheCounterAndMonths)
{
    const Recording r = makeRecording(RecordingKind::Full);
    ASSERT_EQ(r.records.size(), static_cast<std::size_t>(kMemoryRecords));
    std::set<int> cycles, months;
    for (const auto& rec : r.records) {
        const Decoded d = decode(rec);
        cycles.insert(d.cycle);
        months.insert(d.month);
    }
    // All four values of the cycle counter occur, and only May and June.
    EXPECT_EQ(cycles.size(), 4u);
    EXPECT_EQ(months, (std::set<int>{5, 6}));
    const auto t = timeline(r);
    // One minute per record, so the span is one minute short of kMemoryRecords minutes, e.g. 72019
    // minutes for 72020 records.
    EXPECT_EQ(t.back() - t.front(), (kMemoryRecords - 1) * 60000LL);
}

TEST(SimRecordings, FastStepsFiveMillisecondsWithThousandths)
{
    const Recording r = makeRecording(RecordingKind::Fast);
    const auto t = timeline(r);
    std::set<int> thousandths;
    for (const auto& rec : r.records)
        thousandths.insert(decode(rec).thousandths);
    // Steps of 5 ms make the thousandths digit alternate between 0 and 5.
    EXPECT_EQ(thousandths, (std::set<int>{0, 5}));
    for (std::size_t k = 1; k < t.size(); ++k)
        ASSERT_EQ(t[k] - t[k - 1], 5) << k;
}

TEST(SimRecordings, HumidityIsPresentAndVaries)
{
    const Recording r = makeRecording(RecordingKind::Humidity);
    std::set<int> values;
    for (const auto& rec : r.records) {
        const int h = decode(rec).humidity;
        ASSERT_GT(h, 0);
        ASSERT_LE(h, 100);
        values.insert(h);
    }
    EXPECT_GT(values.size(), 10u);
}

TEST(SimRecordings, BadRecordingHasEachKindOfDamage)
{
    const Recording r = makeRecording(RecordingKind::Bad);
    // More records than the memory holds.
    EXPECT_GT(r.records.size(), static_cast<std::size_t>(kMemoryRecords));
    int shortOnes = 0, nonHex = 0, good = 0;
    for (const auto& rec : r.records) {
        // Shorter than 16 characters (the 8 fixed bytes) counts as short; anything longer that is
        // not uppercase hex counts as damaged.
        if (rec.size() < 16)
            ++shortOnes;
        else if (!isUpperHexText(rec))
            ++nonHex;
        else
            ++good;
    }
    EXPECT_GT(shortOnes, 10);
    EXPECT_GT(nonHex, 10);
    EXPECT_GT(good, kMemoryRecords - 200);
}

TEST(SimRecordings, IrregularTimeRepeatsAndStepsBack)
{
    const auto t = timeline(makeRecording(RecordingKind::Irregular));
    int equal = 0, backwards = 0;
    for (std::size_t k = 1; k < t.size(); ++k) {
        // Over the whole recording there must be exactly one repeated timestamp and exactly one
        // step backwards.
        equal += t[k] == t[k - 1];
        backwards += t[k] < t[k - 1];
    }
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(backwards, 1);
}

TEST(SimRecordings, NamesRoundTrip)
{
    // Each kind's name parses back to the same kind, and an unknown name returns false.
    for (RecordingKind k : allRecordingKinds()) {
        RecordingKind back = RecordingKind::Default;
        ASSERT_TRUE(recordingFromName(recordingName(k), &back));
        EXPECT_EQ(back, k);
    }
    RecordingKind k;
    EXPECT_FALSE(recordingFromName("nonsense", &k));
}
