// SPDX-License-Identifier: GPL-3.0-or-later
// The shock and vibration measures on the two largest data sets the logger
// gives: the simulated logger's full recording (72,020 records, one a minute
// for 50 days, decoded by the real pass) and a 360 s capture (72,000 samples
// at 5 ms, listed as a capture lists them, with a vibration and shocks in
// it). Each measure runs several times; the minimum and the median are
// printed against its goal on this machine, with the ratio median / goal.
// Reading the lines and taking the graph window's table are shown beside
// them, without a goal.
#include "data/CaptureExchange.h"
#include "data/RecordDecoder.h"
#include "graph/GraphModel.h"
#include "graph/ShockAnalysis.h"
#include "sim/Records.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Figures {
    double min = 0, median = 0;
};

// Runs f `runs` times; milliseconds.
Figures timeIt(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void line(const char* what, const Figures& f, double goalMs)
{
    if (goalMs > 0)
        std::printf("  %-34s min %8.2f ms  median %8.2f ms  goal <= %5.0f ms  median/goal %.2f\n", what, f.min, f.median,
                    goalMs, f.median / goalMs);
    else
        std::printf("  %-34s min %8.2f ms  median %8.2f ms  (no goal)\n", what, f.min, f.median);
}

zelt::ByteLines fullRecording()
{
    const zelt::sim::Recording r = zelt::sim::makeRecording(zelt::sim::RecordingKind::Full);
    zelt::ByteLines lines;
    lines.append("Start Year=2024 @1G=10");
    lines.append("date time,x(G),y(G),z(G),temperature(C)");
    zelt::records::decodePassInto(
        static_cast<int>(r.records.size()), [&](int i) { return std::string_view(r.records[static_cast<std::size_t>(i)]); },
        "2024", false, [&](std::string_view l) { lines.append(QByteArrayView(l.data(), static_cast<qsizetype>(l.size()))); });
    return lines;
}

zelt::ByteLines capture360()
{
    const std::string start = "2024/06/24 10:15:30";
    const std::string prefix = zelt::captureTimePrefix(start);
    zelt::ByteLines lines;
    lines.append(QByteArray::fromStdString("Start Time=" + start + " @1G=50"));
    lines.append("n reply");
    std::uint32_t seed = 12345;
    const auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 7) - 3;
    };
    for (int k = 1; k <= 72000; ++k) {
        const double t = k * 0.005;
        // 1 G of gravity on Z, a 0.4 G vibration at 17 Hz, a half-sine shock of
        // 2 G for 20 ms every 30 s.
        const double phase = std::fmod(t, 30.0);
        const double shock = phase < 0.02 ? 2.0 * std::sin(3.14159265358979 * phase / 0.02) : 0.0;
        const auto counts = [](double g) { return std::clamp(static_cast<int>(std::lround(g * 50)), -127, 127); };
        zelt::CaptureSample s;
        s.x = counts(0.4 * std::sin(2 * 3.14159265358979 * 17 * t) + shock) + noise();
        s.y = counts(0.2 * std::cos(2 * 3.14159265358979 * 5 * t)) + noise();
        s.z = counts(1.0 + 0.5 * shock) + noise();
        lines.append(QByteArray::fromStdString(zelt::captureSampleLine(prefix, k, s, " 24.1")));
    }
    lines.append("End=>2024/06/24 10:21:30");
    return lines;
}

void bench(const char* name, const zelt::ByteLines& lines, double threshold)
{
    std::printf("%s: %d lines\n", name, lines.size());
    zelt::ShockData data;
    const Figures read = timeIt(5, [&] { data = *zelt::readShockData(lines).data; });
    zelt::GraphSampleTable table;
    zelt::ShockData fromTable;
    const Figures window = timeIt(5, [&] {
        zelt::parseRecording(lines, lines.size(), table);
        fromTable = zelt::shockDataFromTable(table, 0, table.lastRow, data.countsPerG);
    });
    const zelt::ShockSummary summary = zelt::shockSummary(data);
    std::printf("  %zu samples, %s, counts per G %d\n", data.size(),
                summary.intervalSeconds ? QByteArray::number(*summary.intervalSeconds, 'g', 6).append(" s regular").constData()
                                        : "irregular",
                data.countsPerG);

    std::size_t events = 0;
    const Figures summaryEvents = timeIt(21, [&] {
        const zelt::ShockSummary s = zelt::shockSummary(data);
        events = zelt::shockEvents(data, zelt::EventOptions{threshold, 1.0}).size() + (s.samples == 0 ? 1 : 0);
    });
    std::optional<zelt::ShockPsd> psd;
    const Figures psdTime = timeIt(21, [&] { psd = zelt::shockPsd(data); });
    std::optional<zelt::ShockSrs> srs;
    const Figures srsTime = timeIt(11, [&] { srs = zelt::shockSrs(data); });

    line("read the lines (readShockData)", read, 0);
    line("window's table (parse + take)", window, 0);
    char what[96];
    std::snprintf(what, sizeof what, "summary + events (%zu at %.1f G)", events, threshold);
    line(what, summaryEvents, 10);
    if (psd) {
        std::snprintf(what, sizeof what, "PSD (N %zu, %zu segments, 3 axes)", psd->segment, psd->segments);
        line(what, psdTime, 10);
    } else {
        std::printf("  PSD: not applicable (irregular or too few samples)\n");
    }
    if (srs) {
        std::snprintf(what, sizeof what, "SRS (%zu frequencies, 3 axes)", srs->frequencyHz.size());
        line(what, srsTime, 100);
        std::printf("  SRS biquad steps: %.1f M\n", srs->frequencyHz.size() * 3.0 * static_cast<double>(data.size()) / 1e6);
    } else {
        std::printf("  SRS: not applicable with the default frequencies (1 Hz .. fs/8%s)\n",
                    summary.intervalSeconds ? QByteArray(" = ").append(QByteArray::number(1.0 / *summary.intervalSeconds / 8, 'g', 3)).append(" Hz").constData()
                                            : ", irregular data");
    }
}

}  // namespace

int main()
{
    bench("full recording (simulated logger, 72,020 records at 1 min)", fullRecording(), 1.5);
    bench("360 s capture (72,000 samples at 5 ms)", capture360(), 1.5);
    return 0;
}
