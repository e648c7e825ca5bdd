#include "platform/soundpipe/sp_mincer.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Overlap-add of squared Hann windows at a quarter-window hop sums to 1.5.
constexpr float kOverlapGain = 1.5f;

float wrapPhase(float phase) noexcept {
    return phase - kTwoPi * std::floor(phase / kTwoPi + 0.5f);
}

// The Hann-windowed frame of the table centred at sample `centre`, rotated so that phases
// are measured at the centre, transformed into `spectrum`. Render thread.
void analyse(sp_mincer& p, double centre, std::vector<std::complex<float>>& spectrum) noexcept {
    const std::size_t n = p.window;
    const auto size = static_cast<std::int64_t>(p.ft->size);
    const auto first = static_cast<std::int64_t>(std::floor(centre)) - static_cast<std::int64_t>(n / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t index = first + static_cast<std::int64_t>(i);
        const float sample = index >= 0 && index < size ? p.ft->tbl[index] : 0.0f;
        p.frame[(i + n / 2) & (n - 1)] = sample * p.hann[i];
    }
    p.fft->forwardReal(p.frame, spectrum);
}

// The output bin that analysis bin `k` feeds at `pitch`; `bins` when past the last.
std::size_t target(std::size_t k, float pitch, std::size_t bins) noexcept {
    const float j = static_cast<float>(k) * pitch + 0.5f;
    return j < static_cast<float>(bins) ? static_cast<std::size_t>(j) : bins;
}

// Analyses the table at the position, synthesises one frame and overlap-adds it. Render thread.
void nextHop(sp_mincer& p) noexcept {
    const std::size_t n = p.window;
    const std::size_t bins = p.fft->binCount();
    std::copy(p.accumulator.begin() + static_cast<std::ptrdiff_t>(p.hop), p.accumulator.end(), p.accumulator.begin());
    std::fill(p.accumulator.end() - static_cast<std::ptrdiff_t>(p.hop), p.accumulator.end(), 0.0f);
    const float pitch = p.pitch;
    if (!(pitch > 0.0f) || !std::isfinite(pitch) || !std::isfinite(p.time)) return;

    // A frame reaching past either end of the table reads silence over part of its window,
    // which smears its spectrum and leaves the phase steps off: near the ends the sound came
    // out flat and quieter. A position inside the table reads the nearest frames that lie
    // wholly within it (when the table holds them); outside it the frames read silence.
    double centre = static_cast<double>(p.time) * p.rate;
    const auto size = static_cast<double>(p.ft->size);
    const double lowest = static_cast<double>(n / 2) + static_cast<double>(p.hop) * pitch;
    const double highest = size - static_cast<double>(n / 2);
    if (centre >= 0.0 && centre <= size && lowest <= highest) centre = std::clamp(centre, lowest, highest);
    analyse(p, centre, p.current);
    analyse(p, centre - static_cast<double>(p.hop) * pitch, p.earlier);
    for (std::size_t k = 0; k < bins; ++k) {
        p.magnitude[k] = std::abs(p.current[k]);
        p.angle[k] = std::arg(p.current[k]);
    }

    // Peaks, and for every bin the peak nearest to it.
    const auto isPeak = [&](std::size_t k) {
        const float m = p.magnitude[k];
        return m > 1e-9f && (k == 0 || m > p.magnitude[k - 1]) && (k + 1 == bins || m >= p.magnitude[k + 1]);
    };
    std::size_t before = bins;
    for (std::size_t k = 0; k < bins; ++k) {
        if (isPeak(k)) before = k;
        p.peak[k] = static_cast<std::uint32_t>(before);
    }
    if (before == bins) return;  // silence at the position
    std::size_t after = bins;
    for (std::size_t k = bins; k-- > 0;) {
        if (isPeak(k)) after = k;
        const std::size_t previous = p.peak[k];
        if (previous == bins || (after != bins && after - k < k - previous)) p.peak[k] = static_cast<std::uint32_t>(after);
    }

    // Each peak's output phase advances by the table's own phase difference over the hop.
    std::fill(p.advanced.begin(), p.advanced.end(), std::uint8_t{0});
    for (std::size_t k = 0; k < bins; ++k) {
        if (p.peak[k] != k) continue;
        const std::size_t j = target(k, pitch, bins);
        if (j == bins || p.advanced[j]) continue;
        const float advance = p.angle[k] - std::arg(p.earlier[k]);
        p.phase[j] = wrapPhase(p.phase[j] + advance);
        p.advanced[j] = 1;
    }
    // The region of each peak moves with it, every bin keeping its phase offset to the peak.
    std::fill(p.synthesis.begin(), p.synthesis.end(), std::complex<float>{});
    for (std::size_t k = 0; k < bins; ++k) {
        const std::size_t q = p.peak[k];
        const std::size_t jq = target(q, pitch, bins);
        if (jq == bins) continue;
        const std::ptrdiff_t shifted = static_cast<std::ptrdiff_t>(jq) + static_cast<std::ptrdiff_t>(k) -
                                       static_cast<std::ptrdiff_t>(q);
        if (shifted < 0 || shifted >= static_cast<std::ptrdiff_t>(bins)) continue;
        const auto j = static_cast<std::size_t>(shifted);
        const float phase = p.phase[jq] + p.angle[k] - p.angle[q];
        p.synthesis[j] += std::polar(p.magnitude[k], phase);
    }
    p.synthesis[0] = {p.synthesis[0].real(), 0.0f};
    p.synthesis[bins - 1] = {p.synthesis[bins - 1].real(), 0.0f};
    p.fft->inverseReal(p.synthesis, p.shaped);
    const float scale = 1.0f / (static_cast<float>(n) * kOverlapGain);
    for (std::size_t i = 0; i < n; ++i)
        p.accumulator[i] += p.shaped[(i + n / 2) & (n - 1)] * p.hann[i] * scale;
}

}  // namespace

int sp_mincer_create(sp_mincer** p) { return platform::soundpipe::createModule(p); }

int sp_mincer_destroy(sp_mincer** p) { return platform::soundpipe::destroyModule(p); }

int sp_mincer_init(sp_data* sp, sp_mincer* p, const sp_ftbl* ft, int winsize) {
    if (!p) return SP_NOT_OK;
    p->fft.reset();
    p->time = 0.0f;
    p->amp = 1.0f;
    p->pitch = 1.0f;
    p->ft = nullptr;
    if (!ft || !ft->tbl || ft->size == 0 || winsize < 16) return SP_NOT_OK;
    const auto n = static_cast<std::size_t>(winsize);
    auto fft = platform::FFT::create(n);
    if (!fft) return SP_NOT_OK;
    const std::size_t bins = fft->binCount();
    try {
        p->hann.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            p->hann[i] = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(n));
        p->frame.assign(n, 0.0f);
        p->current.assign(bins, {});
        p->earlier.assign(bins, {});
        p->synthesis.assign(bins, {});
        p->magnitude.assign(bins, 0.0f);
        p->angle.assign(bins, 0.0f);
        p->phase.assign(bins, 0.0f);
        p->peak.assign(bins, 0);
        p->advanced.assign(bins, 0);
        p->shaped.assign(n, 0.0f);
        p->accumulator.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return SP_NOT_OK;
    }
    p->ft = ft;
    p->rate = sp ? sp->sr : 44100.0;
    p->window = n;
    p->hop = n / 4;
    p->position = 0;
    p->fft = std::move(fft);
    return SP_OK;
}

int sp_mincer_compute(sp_data*, sp_mincer* p, const SPFLOAT*, SPFLOAT* out) {
    if (!p->fft) {
        *out = 0.0f;
        return SP_OK;
    }
    if (p->position == 0) nextHop(*p);
    *out = p->accumulator[p->position] * p->amp;
    if (++p->position == p->hop) p->position = 0;
    return SP_OK;
}
