/*
 * Measures a buffer of samples with plain arithmetic and a small Fourier transform of its own. The
 * peak search windows the samples, transforms them, picks the strongest bin and refines its
 * position from the two neighbours. The other measures are single passes over the samples. Nothing
 * is kept between calls.
 */
#include "support/SoundMeasures.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace testkit {

namespace {

// In-place radix-2 transform; `x.size()` is a power of two.
void transform(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    // Puts the elements in bit-reversed order, with j counting upwards from its top bit. For n =
    // 8, index 1 pairs with 4 and 3 with 6; the test i < j swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Joins neighbouring transforms of half the length into one of the full length, which relies
    // on the reordering above.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const auto u = x[i + k], v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

double spectralPeakFrequency(const float* samples, std::size_t count, double sampleRate, double lowestHz) {
    if (count < 64) return 0;
    // Rounds down to a power of two, as the transform requires: 1000 samples use the first 512.
    std::size_t n = 1;
    while (n * 2 <= count) n *= 2;
    std::vector<std::complex<double>> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        x[i] = w * samples[i];
    }
    transform(x);
    const double binWidth = sampleRate / static_cast<double>(n);
    std::size_t best = 0;
    double bestMagnitude = 0;
    // The bounds keep best - 1 and best + 1 inside the lower half of the spectrum. A `best` of 0
    // means that no bin qualified.
    for (std::size_t k = 1; k + 1 < n / 2; ++k) {
        if (static_cast<double>(k) * binWidth < lowestHz) continue;
        if (std::abs(x[k]) > bestMagnitude) {
            bestMagnitude = std::abs(x[k]);
            best = k;
        }
    }
    if (best == 0 || bestMagnitude <= 0) return 0;
    // The tiny addend keeps the logarithm finite when a neighbouring bin is exactly zero.
    const double a = std::log(std::abs(x[best - 1]) + 1e-300), b = std::log(bestMagnitude),
                 c = std::log(std::abs(x[best + 1]) + 1e-300);
    const double denominator = a - 2 * b + c;
    // The vertex of the parabola, in bins. With a = b - 2 and c = b - 1 the offset is 0.5 * -1 /
    // -3, about 0.17 towards the stronger neighbour.
    const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
    return (static_cast<double>(best) + offset) * binWidth;
}

double rms(const float* samples, std::size_t count) {
    if (count == 0) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

std::size_t nonFiniteCount(const float* samples, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i])) ++n;
    return n;
}

std::vector<ZeroRun> zeroRuns(const float* samples, std::size_t count) {
    std::vector<ZeroRun> runs;
    std::size_t i = 0;
    while (i < count && samples[i] == 0.0f) ++i;
    while (i < count) {
        if (samples[i] != 0.0f) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < count && samples[i] == 0.0f) ++i;
        // A run still open at the end is dropped. The samples 0 0 1 0 0 0 2 0 give one run, first
        // 3 and length 3.
        if (i < count) runs.push_back({first, i - first});
    }
    return runs;
}

} // namespace testkit
