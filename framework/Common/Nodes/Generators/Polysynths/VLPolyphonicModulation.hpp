#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// A shared sinusoidal modulation of the polyphonic instruments (vibrato, filter LFO): per
// frame the factor 2^(depth x sin(2 pi phase)), the phase advancing by rate / sample rate
// every frame and running on from one stretch to the next. With depth or rate 0 there is
// no modulation (a null factor list) and the phase rests.
class VLPolyphonicModulation {
public:
    static constexpr std::uint32_t kMaximumStretch = 4096;

    // Control thread.
    VLPolyphonicModulation() : factors_(kMaximumStretch, 1.0f) {}

    // Computes `frameCount` factors (at most `kMaximumStretch`) for `depth` (octaves) and
    // `rateHz` at `sampleRate`. Render thread.
    void prepare(std::uint32_t frameCount, float depth, float rateHz, double sampleRate) noexcept {
        active_ = depth != 0.0f && rateHz != 0.0f && sampleRate > 0.0;
        if (!active_) return;
        const double step = static_cast<double>(rateHz) / sampleRate;
        float* const f = factors_.data();
        double phase = phase_;
        for (std::uint32_t i = 0; i < frameCount; ++i) {
            f[i] = std::exp2(depth * std::sin(static_cast<float>(2.0 * std::numbers::pi * phase)));
            phase += step;
            if (phase >= 1.0) phase -= std::floor(phase);
        }
        phase_ = phase;
    }

    // Back to phase 0. Render thread.
    void rewind() noexcept { phase_ = 0.0; }

    // The factors of the last stretch, or null without modulation. Render thread.
    const float* factors() const noexcept { return active_ ? factors_.data() : nullptr; }

private:
    std::vector<float> factors_;
    double phase_ = 0.0;
    bool active_ = false;
};
