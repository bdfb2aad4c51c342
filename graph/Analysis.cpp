// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/Analysis.h"
#include "graph/FftwMemory.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace zelt {

// A function-local static, so the one mutex is built on first use and every caller in the program
// shares it; C++ makes that first construction safe when two threads race to it.
std::mutex& fftwPlannerMutex()
{
    static std::mutex m;
    return m;
}

namespace {


// The plain sum over n, divided by n. Both callers reach it only with n > 0: seriesStats only when
// the values differ, and amplitudeSpectrum after it has returned on n == 0.
double meanOf(const double* values, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += values[i];
    return sum / static_cast<double>(n);
}

}  // namespace

// One pass finds min, max and the sum of squares. The mean and deviation then come either from the
// all-equal case or from a second pass over the deviations.
SeriesStats seriesStats(const double* values, std::size_t n)
{
    SeriesStats s;
    if (n == 0)
        return s;
    s.count = n;

    double lo = values[0], hi = values[0];
    double sumSquares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = values[i];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sumSquares += v * v;
    }
    s.min = lo;
    s.max = hi;
    s.peakToPeak = hi - lo;

    if (lo == hi) {
        // All values equal: no rounding may make the mean drift off the
        // value or the deviation come out other than 0.
        s.mean = lo;
        s.rms = std::fabs(lo);
        s.stdDev = 0;
    } else {
        const double count = static_cast<double>(n);
        const double mean = meanOf(values, n);
        // Second pass: squared deviations, and the sum of the deviations,
        // which would be 0 but for the mean's rounding and corrects it.
        double sumDev = 0, sumDevSquares = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = values[i] - mean;
            sumDev += d;
            sumDevSquares += d * d;
        }
        // This is the corrected two-pass variance, (Σd² − (Σd)²/n) / n. For {1, 2, 3} the mean is
        // 2, d is −1, 0, 1, Σd is 0 and Σd² is 2, so the variance is 2/3 and stdDev ≈ 0.816.
        const double variance = (sumDevSquares - sumDev * sumDev / count) / count;
        // The clamp keeps a rounded mean inside [min, max] even when the sum's rounding would push
        // it just past one end.
        s.mean = std::clamp(mean, lo, hi);
        s.rms = std::sqrt(sumSquares / count);
        // Rounding can leave the variance a hair below zero; flooring it at 0 keeps sqrt from
        // returning NaN.
        s.stdDev = std::sqrt(std::max(variance, 0.0));
    }

    // For {1, 2, 3}, rms = sqrt(14/3) ≈ 2.160 and the crest factor is 3 / 2.160 ≈ 1.389. The rms
    // is 0 only when every value is 0, and the crest factor then stays 0.
    s.crestFactor = s.rms > 0 ? std::max(std::fabs(hi), std::fabs(lo)) / s.rms : 0.0;
    return s;
}

// Squared magnitudes are compared so that no square root is taken per sample. bestSquare starts at
// −1, so the first sample's square (≥ 0) always wins the first comparison; with n == 0 the index
// stays −1 and the value 0.
MagnitudePeak magnitudePeak(const double* x, const double* y, const double* z, std::size_t n)
{
    MagnitudePeak peak;
    double bestSquare = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const double square = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
        if (square > bestSquare) {  // strict: the first of equal peaks stays
            bestSquare = square;
            peak.index = static_cast<long>(i);
        }
    }
    if (peak.index >= 0) {
        const std::size_t i = static_cast<std::size_t>(peak.index);
        // The one square root is taken only for the winning sample; hypot avoids overflow in x² +
        // y² + z².
        peak.value = std::hypot(x[i], y[i], z[i]);
    }
    return peak;
}

// Any step of zero or less (equal or out-of-order times) makes the series irregular at once,
// before any median is sought.
std::optional<double> regularSamplingInterval(const std::int64_t* timesMs, std::size_t n)
{
    if (n < 2)
        return std::nullopt;

    std::vector<std::int64_t> steps(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::int64_t step = timesMs[i + 1] - timesMs[i];
        if (step <= 0)
            return std::nullopt;
        steps[i] = step;
    }

    std::vector<std::int64_t> sorted = steps;
    // The index is (size − 1) / 2. With 4 steps that is index 1, the lower middle. Example: times
    // 0, 10, 20, 31, 41 give steps {10, 10, 11, 10}, median 10 and tolerance max(1, 0.1) = 1. The
    // 11 passes, and the result is 41 / 4 / 1000 = 0.01025 s.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const double median = static_cast<double>(*middle);
    const double tolerance = std::max(1.0, 0.01 * median);

    for (const std::int64_t step : steps) {
        if (std::fabs(static_cast<double>(step) - median) > tolerance)
            return std::nullopt;
    }

    const double span = static_cast<double>(timesMs[n - 1] - timesMs[0]);
    // The mean step over the whole span is returned, not the median used for the check.
    return span / static_cast<double>(n - 1) / 1000.0;
}

Spectrum amplitudeSpectrum(const double* values, std::size_t n, double sampleIntervalSeconds)
{
    Spectrum spectrum;
    // Writing !(x > 0) also turns away a NaN interval, which would pass a plain x <= 0 test.
    if (n == 0 || !std::isfinite(sampleIntervalSeconds) || !(sampleIntervalSeconds > 0))
        return spectrum;

    const std::size_t m = std::min(n, kMaxSpectrumSamples);
    // A real transform of m samples has m/2 + 1 distinct bins: m = 8 gives 5 bins (0 to 4), m = 7
    // gives 4.
    const std::size_t bins = m / 2 + 1;
    const double count = static_cast<double>(m);
    spectrum.sampleCount = m;
    // Example: m = 1000 samples at 0.005 s give binHz = 1 / 5 = 0.2 Hz, and the last bin of 500
    // sits at 100 Hz.
    spectrum.binHz = 1.0 / (count * sampleIntervalSeconds);

    // Periodic Hann window; its sum is m/2 exactly. One sample: window {1}.
    const double windowSum = m == 1 ? 1.0 : count / 2.0;
    // The mean covers only the m samples transformed, not the part of a longer series that was cut
    // off.
    const double mean = meanOf(values, m);

    FftwBuffer<double> in = fftwAlloc<double>(m);
    FftwBuffer<fftw_complex> out = fftwAlloc<fftw_complex>(bins);
    FftwPlan plan;
    {
        // Only the plan's creation is under the lock; fftw_execute further down runs outside it,
        // which FFTW allows on several threads.
        std::lock_guard<std::mutex> lock(fftwPlannerMutex());
        // FFTW_ESTIMATE plans without touching the arrays, so they may be
        // filled afterwards.
        plan.reset(fftw_plan_dft_r2c_1d(static_cast<int>(m), in.get(), out.get(), FFTW_ESTIMATE));
    }
    // A null plan means FFTW could not plan the transform; it is reported as an exception instead
    // of being executed.
    if (!plan)
        throw std::runtime_error("amplitudeSpectrum: the transform could not be planned");

    // Transform the windowed deviations from the mean, then put the mean's
    // share back into bin 0 only: X[0] = sum(w (v - mean)) + mean sum(w).
    for (std::size_t i = 0; i < m; ++i) {
        const double w = m == 1 ? 1.0 : 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / count);
        in[i] = w * (values[i] - mean);
    }
    fftw_execute(plan.get());
    // Only the real part of bin 0 gets the mean's share back. For a constant c every deviation is
    // 0, X[0] becomes c·m/2, and amplitude[0] = |c|·(m/2)/(m/2) = |c|.
    out[0][0] += mean * windowSum;

    spectrum.amplitude.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double magnitude = std::hypot(out[k][0], out[k][1]);
        // Bin 0 and, for even m, bin m/2 have no mirrored twin in the two-sided transform, so only
        // they are not doubled.
        const bool single = k == 0 || (m % 2 == 0 && k == m / 2);
        spectrum.amplitude[k] = (single ? 1.0 : 2.0) * magnitude / windowSum;
    }

    // Below 4 samples there is no dominant bin, and dominantHz and dominantAmplitude stay 0.
    if (m >= 4) {
        // The noise floor scales with the DC level, so a large offset's rounding residue in the
        // other bins is not taken for a peak.
        const double noise = 1e-12 * std::max(1.0, spectrum.amplitude[0]);
        std::size_t best = 0;
        double bestAmplitude = noise;
        for (std::size_t k = 1; k < bins; ++k) {
            if (spectrum.amplitude[k] > bestAmplitude) {  // strict: lowest bin on ties
                bestAmplitude = spectrum.amplitude[k];
                best = k;
            }
        }
        // best stays 0 when no bin from 1 up rose above the floor, and then both dominant fields
        // keep their 0.
        if (best > 0) {
            spectrum.dominantHz = static_cast<double>(best) * spectrum.binHz;
            spectrum.dominantAmplitude = bestAmplitude;
        }
    }
    return spectrum;
}

}  // namespace zelt
