// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shock and vibration measures of a recording, free of any widget toolkit:
// the data set in G read from the recording's lines (or taken from the graph
// window's sample table), its summary, the list of shock events, the power
// spectral density (Welch) with its Grms and 1/3-octave bands, and the shock
// response spectrum (Smallwood's ramp-invariant filter).
//
// Every function here is pure: it reads its arguments only and keeps no
// state, so any of them may run on any thread, several at once (the FFTW
// planning inside is serialised). Units: acceleration in G (1 G =
// 9.80665 m/s²), time in seconds or milliseconds as named, frequency in Hz,
// density in G²/Hz, velocity change in m/s.
//
// Times are kept as milliseconds since 1970/01/01 00:00:00.000 of the dates
// and times the recording writes (the logger's clock; no time zone), so that
// they print back as "YYYY/MM/DD hh:mm:ss.mmm" across midnight and month ends.
#include "graph/Analysis.h"
#include "platform/ByteLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zelt {

struct GraphSampleTable;

// Standard gravity: the m/s² of 1 G.
inline constexpr double kStandardGravity = 9.80665;

// ---------------------------------------------------------------------------
// The data set

// The samples of a recording in recording order, one entry per sample in
// every vector. Rows that are no sample (the marker line
// "//↓Irregular Record //", the logger's short lines, a bad line) are not in
// it; they are remembered as a break before the next sample.
struct ShockData {
    int countsPerG = 1;                 // the counts that make 1 G ("@1G=" of the first line)
    std::vector<std::int64_t> timeMs;   // see the file comment
    std::vector<double> x, y, z;        // G
    std::vector<double> temperature;    // °C as written (one decimal); NaN where the line has none
    std::vector<double> humidity;       // %RH; NaN where the line has none
    // 1 when something lies between this sample and the one before it: a
    // row that is no sample, or samples left out by a time selection. The
    // first sample's entry is 0.
    std::vector<unsigned char> breakBefore;
    // The line index each sample came from (for the graph window: its table
    // row, which is the same index).
    std::vector<int> row;

    std::size_t size() const { return timeMs.size(); }
    bool empty() const { return timeMs.empty(); }
};

// Why lines are no recording; empty when they are one.
struct ShockReadResult {
    std::optional<ShockData> data;
    QString error;  // one line, for the user
};

// The data set of a recording's lines as a download, a capture listing or a
// CSV file holds them (the file's lines, or the main window's log). The first
// line must begin with "Start"; the counts per G are the number after its
// "@1G=" (1 when it names none). Every later line laid out as a sample,
// "YYYY/MM/DD hh:mm:ss.mmm,x,y,z,temperature[,humidity]", is a sample: the
// X, Y and Z counts are divided by the counts per G; a capture's seconds
// counted past 59 ("10:15:125.005") and a four-digit fraction are read as the
// graph window reads them; a capture's one-digit hour written with a blank
// before it (" 9:15:05.000") is read too. A line whose time ran backwards has the byte 0x81
// for the year's first digit; the year is then the previous sample's (or the
// first line's "Start Year="/"Start Time=" year). All other lines are breaks.
// Lines that hold no sample at all are still a recording (an empty data set).
ShockReadResult readShockData(const ByteLines& lines);

// The sample rows first .. last (inclusive) of the graph window's table,
// without reading the numbers again: counts and times come from the table,
// only the temperature and humidity decimals and the first sample's date are
// read from its lines. Rows outside the parsed range are ignored.
ShockData shockDataFromTable(const GraphSampleTable& table, int firstRow, int lastRow, int countsPerG);

// The samples whose time lies in [fromMs, toMs] (either bound may be left
// open with std::nullopt). A sample left out between two that are kept makes
// a break before the later one.
ShockData selectTimes(const ShockData& data, std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs);

// "YYYY/MM/DD hh:mm:ss.mmm" of a time.
QByteArray formatShockTime(std::int64_t timeMs);
// A time as the user writes it: "YYYY/MM/DD hh:mm:ss[.mmm]" (also with '-'
// between the date's parts or 'T' before the time), or "hh:mm:ss[.mmm]", which
// is taken on dayOf's date. Nothing else (std::nullopt).
std::optional<std::int64_t> parseShockTime(QByteArrayView text, std::int64_t dayOf = 0);

// The sampling interval in seconds when the sample times are regular (the
// rule of regularSamplingInterval: every step > 0 and within max(1 ms, 1 %)
// of the median step), else std::nullopt. PSD, SRS and ΔV need it. Only the
// times decide: a marker row between samples whose times stay regular breaks
// the events there but leaves the data regular.
std::optional<double> shockSamplingInterval(const ShockData& data);

// ---------------------------------------------------------------------------
// Summary

struct RangeStats {
    double min = 0, max = 0, mean = 0;
};

struct ShockSummary {
    std::size_t samples = 0;
    std::int64_t fromMs = 0, toMs = 0;        // the first and the last sample's time
    double spanSeconds = 0;                    // (toMs - fromMs) / 1000
    std::optional<double> intervalSeconds;     // shockSamplingInterval; none: not regular
    SeriesStats axis[3];                       // X, Y, Z in G (crestFactor = max |v| / rms)
    double vectorPeak = 0;                     // largest sqrt(x² + y² + z²), G
    std::int64_t vectorPeakMs = 0;             // its time (the first on ties)
    std::ptrdiff_t vectorPeakIndex = -1;       // its sample index; -1 without samples
    std::optional<RangeStats> temperature;     // over the samples that have one
    std::optional<RangeStats> humidity;        // none when no sample has one
};
ShockSummary shockSummary(const ShockData& data);

// ---------------------------------------------------------------------------
// Events

struct EventOptions {
    double thresholdG = 0;        // a sample belongs to a run when its vector magnitude is >= this
    double holdOffSeconds = 1.0;  // runs whose gap (next start - previous end) is < this are one event
};

// An event covers the samples first .. last (inclusive): runs of samples at
// or above the threshold, joined when closer than the hold-off. A break
// (a row that is no sample between two samples, time not running forward, or
// a step outside the regular-step tolerance around the median step) ends a
// run and is never joined across.
struct ShockEvent {
    std::size_t first = 0, last = 0;           // sample indices
    std::int64_t startMs = 0, endMs = 0;       // times of samples first and last
    double durationSeconds = 0;                // (endMs - startMs) / 1000
    double peak[3] = {0, 0, 0};                // per axis the signed value of largest magnitude (first on ties)
    double vectorPeak = 0;                     // G
    std::int64_t vectorPeakMs = 0;
    std::size_t vectorPeakIndex = 0;
    // Regularly sampled data only: per axis dt * Σ (a - mean) * 9.80665 over
    // samples first .. last, the mean being the axis's mean over the whole
    // data set analysed. m/s.
    std::optional<std::array<double, 3>> deltaV;
};
std::vector<ShockEvent> shockEvents(const ShockData& data, const EventOptions& options);

// ---------------------------------------------------------------------------
// PSD

// The default segment: the largest power of two <= min(samples, 4096);
// 0 when samples < 2.
std::size_t defaultPsdSegment(std::size_t samples);

struct OctaveBand {
    double centreHz = 0;               // 1000 * 10^(k/10) Hz
    double lowerHz = 0, upperHz = 0;   // centre * 10^(∓1/20)
    double grms[3] = {0, 0, 0};        // sqrt(Σ PSD × binHz) over the bins k >= 1 with lower <= f < upper
};

// Welch's method per axis. Segments of N samples, step N/2 (integer
// division), as many whole segments as fit from the first sample (the rest
// is unused); each segment's mean removed; periodic Hann window
// w[i] = 0.5 - 0.5 cos(2πi/N); one-sided density |X[k]|² / (fs Σw²) in G²/Hz,
// doubled except at k = 0 and, for even N, k = N/2; the mean over the
// segments. This is scipy.signal.welch(x, fs, window='hann', nperseg=N,
// noverlap=N//2, detrend='constant', scaling='density').
struct ShockPsd {
    std::size_t segment = 0;            // N
    std::size_t segments = 0;           // averaged
    double binHz = 0;                   // fs / N
    std::vector<double> frequencyHz;    // k * binHz, k = 0 .. N/2
    std::vector<double> density[3];     // X, Y, Z; G²/Hz
    double grms[3] = {0, 0, 0};         // sqrt(Σ density × binHz) over all bins
    std::vector<OctaveBand> bands;      // every 1/3-octave band holding a bin k >= 1
};
// std::nullopt when the data are not regular, or N < 4, N odd or N larger
// than the data set. segment 0 takes defaultPsdSegment.
std::optional<ShockPsd> shockPsd(const ShockData& data, std::size_t segment = 0);

// ---------------------------------------------------------------------------
// SRS

struct SrsOptions {
    double q = 10;            // damping ratio ζ = 1 / (2Q)
    double fromHz = 1;        // first natural frequency
    double toHz = 0;          // last; 0 takes fs / 8
};

// The natural frequencies: fromHz * 2^(k/12), k = 0, 1, ... while <= toHz
// (with a relative tolerance of 1e-9). Empty when fromHz <= 0 or toHz < fromHz.
std::vector<double> srsFrequencies(double fromHz, double toHz);

// The maximax absolute-acceleration shock response spectrum: for each natural
// frequency fn the largest |y| of the response y of a single-degree-of-freedom
// system with damping ζ = 1/(2Q) to the base acceleration a (each axis in G),
// from rest, over the samples only (no padding after them), by Smallwood's
// ramp-invariant recursion with ωn = 2π fn, ωd = ωn sqrt(1 - ζ²), E = exp(-ζ ωn dt),
// K = ωd dt, C = E cos K, S = E sin K, S' = S / K:
//   y[i] = (1 - S') a[i] + 2 (S' - C) a[i-1] + (E² - S') a[i-2]
//          + 2C y[i-1] - E² y[i-2]
// (scipy.signal.lfilter([1-S', 2(S'-C), E²-S'], [1, -2C, E²], a)).
struct ShockSrs {
    double q = 10;
    std::vector<double> frequencyHz;
    std::vector<double> response[3];   // X, Y, Z; G
};

// Called after each natural frequency with (done, total); return false to
// stop: the spectrum is then std::nullopt. Called on the computing thread.
using ShockProgress = std::function<bool(std::size_t done, std::size_t total)>;

// std::nullopt when the data are not regular, have fewer than 2 samples,
// Q <= 0.5 (not underdamped), no frequency lies in the range, or the progress
// hook stops it. Frequencies at or above fs/2 are not computed (left out).
std::optional<ShockSrs> shockSrs(const ShockData& data, const SrsOptions& options = {},
                                 const ShockProgress& progress = {});

}  // namespace zelt
