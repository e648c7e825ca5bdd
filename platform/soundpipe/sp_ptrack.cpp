/*
 * Gathers samples in a ring and, each time a hop is complete, estimates the amplitude and the
 * fundamental of the last two hops. Samples go from compute into the history; analyse windows and
 * transforms them, findPeaks reduces the spectrum to a short sorted list, and matchHarmonics turns
 * that list into one frequency. The stages share buffers that init sizes together, so init has to
 * succeed before compute gives anything but zeros. Between analyses compute repeats the last
 * results.
 */
#include "platform/soundpipe/sp_ptrack.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Peaks below the strongest by more than this power ratio (-60 dB) are not considered.
constexpr float kPeakFloor = 1e-6f;
// Analysed frames quieter than this RMS carry no pitch.
constexpr float kSilence = 1e-5f;
// Lowest proposed fundamental, Hz.
constexpr float kLowestFundamental = 20.0f;
// Subharmonics of each peak proposed as fundamentals (1 is the peak itself).
constexpr int kSubharmonics = 4;
constexpr int kHighestHarmonic = 32;
// Deviation from a harmonic, as a fraction of the fundamental, that still counts.
constexpr float kHarmonicTolerance = 0.06f;
// Lower harmonics weigh more: harmonic h counts h^-kHarmonicDecay of its peak.
constexpr float kHarmonicDecay = 0.25f;

// Doubles from the FFT's minimum size until the window fills at most half the frame: a window of
// 128 samples needs 256 or more.
std::size_t fftSizeFor(int windowSize) {
    std::size_t n = platform::FFT::kMinimumSize;
    while (n < 2 * static_cast<std::size_t>(windowSize)) n *= 2;
    return n;
}

// Keeps the `count` strongest peaks, strongest first.
void insertPeak(sp_ptrack& p, sp_ptrack::Peak peak) {
    int at = p.peaksFound;
    if (at == p.peakCount) {
        // In a full list a peak no stronger than the weakest is dropped; otherwise it takes the
        // weakest's slot. With heights 9, 5, 2 and a new 6, the 2 goes, 5 moves down and 6 lands
        // between 9 and 5.
        if (peak.height <= p.peaks[static_cast<std::size_t>(at - 1)].height) return;
        --at;
    } else {
        ++p.peaksFound;
    }
    while (at > 0 && p.peaks[static_cast<std::size_t>(at - 1)].height < peak.height) {
        p.peaks[static_cast<std::size_t>(at)] = p.peaks[static_cast<std::size_t>(at - 1)];
        --at;
    }
    p.peaks[static_cast<std::size_t>(at)] = peak;
}

void findPeaks(sp_ptrack& p) {
    const std::size_t n = p.fft->size();
    const std::size_t count = p.fft->binCount();
    float strongest = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
        p.magnitudes[k] = std::abs(p.bins[k]);
        strongest = std::max(strongest, p.magnitudes[k]);
    }
    p.peaksFound = 0;
    // The floor constant is a power ratio while these are magnitudes, hence the root: 1e-6 in
    // power is 1e-3 of the strongest magnitude.
    const float floor = strongest * std::sqrt(kPeakFloor);
    const double binHz = p.sampleRate / static_cast<double>(n);
    for (std::size_t k = 2; k + 1 < count; ++k) {
        const float m = p.magnitudes[k];
        // Strict on the left and not on the right, so two equal neighbouring bins give one peak,
        // not two or none. An all-zero spectrum stops at the floor test, which keeps the logarithm
        // of m finite.
        if (m <= floor || m <= p.magnitudes[k - 1] || m < p.magnitudes[k + 1]) continue;
        // A parabola through the log magnitudes of the peak and its neighbours.
        const float a = std::log(p.magnitudes[k - 1] + 1e-20f);
        const float b = std::log(m);
        const float c = std::log(p.magnitudes[k + 1] + 1e-20f);
        const float curvature = a - 2.0f * b + c;
        // The vertex of the parabola, in bins from k. Log magnitudes 0, 2, 1 give a curvature of
        // -3 and an offset of 1/6, towards the larger neighbour.
        const float offset = curvature < 0.0f ? std::clamp(0.5f * (a - c) / curvature, -0.5f, 0.5f) : 0.0f;
        const float height = std::exp(b - 0.25f * (a - c) * offset);
        insertPeak(p, {static_cast<float>((static_cast<double>(k) + offset) * binHz), height});
    }
}

// The fundamental best explaining the peaks, or 0 when none does.
float matchHarmonics(const sp_ptrack& p) {
    float bestScore = 0.0f;
    float best = 0.0f;
    const auto nyquist = static_cast<float>(p.sampleRate / 2.0);
    for (int j = 0; j < p.peaksFound; ++j) {
        // A peak at 440 Hz proposes 440, 220, 146.7 and 110 Hz, which finds a fundamental that is
        // weak or absent itself.
        for (int sub = 1; sub <= kSubharmonics; ++sub) {
            const float candidate = p.peaks[static_cast<std::size_t>(j)].frequency / static_cast<float>(sub);
            if (candidate < kLowestFundamental || candidate > nyquist) continue;
            float score = 0.0f, weighted = 0.0f, weights = 0.0f;
            for (int i = 0; i < p.peaksFound; ++i) {
                const sp_ptrack::Peak& peak = p.peaks[static_cast<std::size_t>(i)];
                const float ratio = peak.frequency / candidate;
                const float harmonic = std::round(ratio);
                if (harmonic < 1.0f || harmonic > static_cast<float>(kHighestHarmonic)) continue;
                const float deviation = std::fabs(ratio - harmonic);
                if (deviation >= kHarmonicTolerance) continue;
                // A peak halfway to the tolerance counts half, and harmonic 16 weighs 16^-0.25 =
                // 0.5. This decay makes a lone peak win as its own fundamental, since its
                // subharmonics see it as harmonic 2, 3 or 4.
                score += peak.height * (1.0f - deviation / kHarmonicTolerance) * std::pow(harmonic, -kHarmonicDecay);
                // Each peak gives its own estimate of the fundamental, averaged by height: equal
                // peaks at 200 and 404 Hz refine the proposal 200 to (200 + 202) / 2 = 201 Hz.
                weighted += peak.height * peak.frequency / harmonic;
                weights += peak.height;
            }
            if (score > bestScore && weights > 0.0f) {
                bestScore = score;
                best = weighted / weights;
            }
        }
    }
    return best;
}

void analyse(sp_ptrack& p) {
    const auto windowSize = static_cast<std::size_t>(p.windowSize);
    double energy = 0.0;
    for (std::size_t i = 0; i < windowSize; ++i) {
        // compute has already advanced writeIndex, so it points at the oldest sample and the frame
        // comes out in time order.
        const float x = p.history[(static_cast<std::size_t>(p.writeIndex) + i) % windowSize];
        // Energy is summed before windowing, so the Hann taper does not lower the reported
        // amplitude.
        energy += static_cast<double>(x) * x;
        p.frame[i] = x * p.window[i];
    }
    p.amplitude = static_cast<float>(std::sqrt(energy / static_cast<double>(windowSize)));
    if (!(p.amplitude >= kSilence)) return;
    if (!p.fft->forwardReal(p.frame, p.bins)) return;
    findPeaks(p);
    if (const float fundamental = matchHarmonics(p); fundamental > 0.0f) p.frequency = fundamental;
}

} // namespace

int sp_ptrack_create(sp_ptrack** p) { return platform::soundpipe::createModule(p); }

int sp_ptrack_destroy(sp_ptrack** p) { return platform::soundpipe::destroyModule(p); }

int sp_ptrack_init(sp_data* sp, sp_ptrack* p, int hopSize, int peakCount) {
    if (!sp || !p || hopSize < sp_ptrack::kMinimumHop || hopSize > sp_ptrack::kMaximumHop || peakCount < 1 ||
        peakCount > sp_ptrack::kMaximumPeaks || sp->sr <= 0)
        return SP_NOT_OK;
    const int windowSize = 2 * hopSize;
    auto fft = platform::FFT::create(fftSizeFor(windowSize));
    if (!fft) return SP_NOT_OK;
    // Everything is built aside and moved in at the end, so a failure to create the FFT cannot
    // leave a half-changed tracker.
    sp_ptrack fresh;
    fresh.hopSize = hopSize;
    fresh.windowSize = windowSize;
    fresh.peakCount = peakCount;
    fresh.sampleRate = static_cast<double>(sp->sr);
    fresh.history.assign(static_cast<std::size_t>(windowSize), 0.0f);
    fresh.window.resize(static_cast<std::size_t>(windowSize));
    for (int i = 0; i < windowSize; ++i)
        fresh.window[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / windowSize));
    fresh.frame.assign(fft->size(), 0.0f);
    fresh.bins.assign(fft->binCount(), {});
    fresh.magnitudes.assign(fft->binCount(), 0.0f);
    fresh.peaks.assign(static_cast<std::size_t>(peakCount), {});
    fresh.fft = std::move(fft);
    *p = std::move(fresh);
    return SP_OK;
}

int sp_ptrack_compute(sp_data*, sp_ptrack* p, const SPFLOAT* in, SPFLOAT* frequency, SPFLOAT* amplitude) {
    if (!p->fft) {
        *frequency = 0.0f;
        *amplitude = 0.0f;
        return SP_OK;
    }
    // A NaN kept in the history would spoil every analysis until the ring had overwritten it.
    const float x = std::isfinite(*in) ? *in : 0.0f;
    p->history[static_cast<std::size_t>(p->writeIndex)] = x;
    p->writeIndex = (p->writeIndex + 1) % p->windowSize;
    // The first analysis comes after one hop, when half of the ring still holds the zeros from
    // init.
    if (++p->sinceAnalysis >= p->hopSize) {
        p->sinceAnalysis = 0;
        analyse(*p);
    }
    *frequency = p->frequency;
    *amplitude = p->amplitude;
    return SP_OK;
}
