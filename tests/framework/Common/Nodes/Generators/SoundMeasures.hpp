#pragma once

#include "platform/foundation/FFT.hpp"
#include "support/CommandOutput.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// Measures of rendered sound taken independently of the code that made it: the spectrum's
// peaks through the platform's FFT, and the pitch that aubio's YIN tracker hears in a WAV file.
namespace soundmeasure {

// The interval from `reference` to `hz`, in cents.
inline double cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

// Samples of `x` that are NaN or infinite.
inline std::size_t nonFiniteCount(const std::vector<float>& x) {
    return static_cast<std::size_t>(std::count_if(x.begin(), x.end(), [](float v) { return !std::isfinite(v); }));
}

// The largest finite magnitude of `x` (infinities count as their size).
inline double peak(const std::vector<float>& x, std::size_t from = 0) {
    double m = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        if (!std::isnan(x[i])) m = std::max(m, static_cast<double>(std::fabs(x[i])));
    return m;
}

// The Hann-windowed magnitude spectrum of [from, from + length) zero-padded to the next power
// of two of at least four times `length` (at most the FFT's largest size).
class Spectrum {
public:
    Spectrum(const std::vector<float>& x, double rate, std::size_t from, std::size_t length) : rate_(rate) {
        std::size_t n = platform::FFT::kMinimumSize;
        while (n < 4 * length && n < platform::FFT::kMaximumSize) n *= 2;
        length = std::min({length, n, x.size() > from ? x.size() - from : 0});
        std::vector<float> input(n, 0.0f);
        for (std::size_t i = 0; i < length; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / length);
            input[i] = static_cast<float>(w * x[from + i]);
        }
        auto fft = platform::FFT::create(n);
        std::vector<platform::FFT::Complex> bins(fft->binCount());
        fft->forwardReal(input, bins);
        magnitude_.resize(bins.size());
        for (std::size_t k = 0; k < bins.size(); ++k) magnitude_[k] = std::abs(bins[k]) + 1e-20;
        binHz_ = rate / static_cast<double>(n);
    }

    // The frequency of the strongest bin between `lowHz` and `highHz`, placed between its
    // neighbours by the parabola through their logarithms (exact for a Gaussian peak, and
    // within a few hundredths of a bin for the Hann window's main lobe).
    double peakHz(double lowHz, double highHz) const {
        const std::size_t k = strongestBin(lowHz, highHz);
        if (k == 0 || k + 1 >= magnitude_.size()) return static_cast<double>(k) * binHz_;
        const double a = std::log(magnitude_[k - 1]), b = std::log(magnitude_[k]), c = std::log(magnitude_[k + 1]);
        const double d = a - 2.0 * b + c;
        const double shift = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
        return (static_cast<double>(k) + shift) * binHz_;
    }

    // The level of the strongest bin within a semitone of `hz`, in dB relative to the
    // strongest bin within a semitone of `referenceHz`.
    double levelDb(double hz, double referenceHz) const {
        const double semitone = std::exp2(1.0 / 12.0);
        const double m = magnitude_[strongestBin(hz / semitone, hz * semitone)];
        const double r = magnitude_[strongestBin(referenceHz / semitone, referenceHz * semitone)];
        return 20.0 * std::log10(m / r);
    }

    // The strongest bin of the whole spectrum above `lowHz`, as a frequency.
    double strongestHz(double lowHz = 20.0) const { return peakHz(lowHz, 0.5 * rate_); }

private:
    std::size_t strongestBin(double lowHz, double highHz) const {
        const auto low = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(lowHz / binHz_)));
        const auto high = std::min(magnitude_.size() - 1, static_cast<std::size_t>(std::ceil(highHz / binHz_)));
        std::size_t best = low;
        for (std::size_t k = low; k <= high; ++k)
            if (magnitude_[k] > magnitude_[best]) best = k;
        return best;
    }

    double rate_;
    double binHz_ = 1.0;
    std::vector<double> magnitude_;
};

// The pitch that `aubiopitch -p yin` hears in the sound file `file` (its first channel) from
// `fromSeconds` on: the median of its voiced frames, in hertz (0 when it hears none or cannot
// run).
inline double aubioPitchHz(const std::filesystem::path& file, double fromSeconds = 0.0) {
    std::istringstream lines(testkit::commandOutput("aubiopitch -p yin -i '" + file.string() + "' 2>/dev/null"));
    std::vector<double> voiced;
    double t = 0.0, hz = 0.0;
    while (lines >> t >> hz)
        if (t >= fromSeconds && hz > 0.0) voiced.push_back(hz);
    if (voiced.empty()) return 0.0;
    std::nth_element(voiced.begin(), voiced.begin() + static_cast<std::ptrdiff_t>(voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}

// The same for the samples `x` at `rate`, handed to the tracker as a 32-bit float WAV file in
// the temporary folder, removed afterwards.
inline double aubioPitchHz(const std::vector<float>& x, double rate, double fromSeconds = 0.0) {
    static std::atomic<int> serial{0};
    const auto file = std::filesystem::temp_directory_path() /
                      ("velora-pitch-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".wav");
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) return 0.0;
    sf_write_float(out, x.data(), static_cast<sf_count_t>(x.size()));
    sf_close(out);
    const double hz = aubioPitchHz(file, fromSeconds);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return hz;
}

} // namespace soundmeasure
