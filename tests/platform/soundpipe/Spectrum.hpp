#pragma once

#include "platform/foundation/FFT.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sptest {

// Magnitudes of the Blackman-Harris windowed spectrum of `samples` (a power-of-two count),
// bin k at k * rate / count. The window's side lobes sit 92 dB down.
inline std::vector<double> magnitudes(const std::vector<float>& samples) {
    const std::size_t n = samples.size();
    auto fft = platform::FFT::create(n);
    EXPECT_NE(fft, nullptr);
    if (!fft) return {};
    std::vector<float> windowed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        windowed[i] = static_cast<float>(samples[i] * w);
    }
    std::vector<platform::FFT::Complex> bins(fft->binCount());
    fft->forwardReal(windowed, bins);
    std::vector<double> out(bins.size());
    for (std::size_t k = 0; k < bins.size(); ++k) out[k] = std::abs(bins[k]);
    return out;
}

// Power in bands of `octaves` octave bands from `lowHz` up: the mean of |X|^2 per band.
inline std::vector<double> octaveBandPowers(const std::vector<double>& mags, double rate, double lowHz, int octaves) {
    const double binHz = rate / static_cast<double>(2 * (mags.size() - 1));
    std::vector<double> bands;
    for (int o = 0; o < octaves; ++o) {
        const double lo = lowHz * std::pow(2.0, o);
        double sum = 0.0;
        int count = 0;
        for (std::size_t k = static_cast<std::size_t>(lo / binHz); k < static_cast<std::size_t>(2 * lo / binHz) && k < mags.size(); ++k) {
            sum += mags[k] * mags[k];
            ++count;
        }
        bands.push_back(count > 0 ? sum / count : 0.0);
    }
    return bands;
}

// Frequency of the strongest bin clear of DC, refined by the parabola through its neighbours.
inline double peakFrequency(const std::vector<double>& mags, double rate) {
    // Past the window's spread of DC.
    std::size_t best = 8;
    for (std::size_t k = 8; k + 1 < mags.size(); ++k)
        if (mags[k] > mags[best]) best = k;
    const double a = std::log(mags[best - 1] + 1e-30), b = std::log(mags[best] + 1e-30),
                 c = std::log(mags[best + 1] + 1e-30);
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return (static_cast<double>(best) + shift) * rate / static_cast<double>(2 * (mags.size() - 1));
}

// The strongest component more than `guardBins` bins from every multiple of `fundamental`,
// in dB against the strongest component near the fundamental.
inline double worstNonHarmonicDb(const std::vector<double>& mags, double rate, double fundamental,
                                 int guardBins = 8) {
    const double binHz = rate / static_cast<double>(2 * (mags.size() - 1));
    double fundamentalLevel = 0.0, worst = 0.0;
    for (std::size_t k = 0; k < mags.size(); ++k) {
        const double hz = static_cast<double>(k) * binHz;
        const double harmonic = std::round(hz / fundamental);
        const bool nearHarmonic = std::fabs(hz - harmonic * fundamental) <= guardBins * binHz;
        if (nearHarmonic && harmonic == 1.0) fundamentalLevel = std::max(fundamentalLevel, mags[k]);
        if (!nearHarmonic) worst = std::max(worst, mags[k]);
    }
    return 20.0 * std::log10((worst + 1e-30) / fundamentalLevel);
}

} // namespace sptest
