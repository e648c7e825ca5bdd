#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

namespace VeloraCore {

// One cycle of a waveform at ten resolutions, each band-limited for one octave of pitches.
//
// Level i holds 1024 / 2^i samples and at most 512 / 2^i harmonics; all levels share one block of 2048
// floats, level 0 first. `initStack` runs on a control thread (it plans a transform and allocates); `interp`
// and `levelForIncrement` allocate nothing and run on the render thread.
class WaveStack {
public:
    static constexpr int kLevelCount = 10;
    static constexpr int kSourceSize = 1024;
    static constexpr int kMaxHarmonic = kSourceSize / 2;

    // Allocates the levels, all zero. Control thread.
    WaveStack();
    WaveStack(const WaveStack&) = delete;
    WaveStack& operator=(const WaveStack&) = delete;

    // Builds every level from 1024 samples of one cycle, keeping harmonics below `maxHarmonic`. Control thread.
    void initStack(const float* waveform, int maxHarmonic);

    // Level `level` (0 … 9) at `phase` cycles, wrapped into [0, 1), with linear interpolation. Render thread.
    float interp(int level, float phase) const noexcept {
        float p = phase;
        if (!(p >= 0.0f && p < 1.0f)) {
            p -= std::floor(p);
            if (!(p < 1.0f)) {
                // A phase that is not a number, or rounding of a tiny negative one.
                p = 0.0f;
            }
        }
        const int n = kSourceSize >> level;
        const float x = p * static_cast<float>(n);
        const int i = static_cast<int>(x);
        const int j = i + 1 == n ? 0 : i + 1;
        const float f = x - static_cast<float>(i);
        const float* samples = levels[static_cast<std::size_t>(level)];
        return (1.0f - f) * samples[i] + f * samples[j];
    }

    // The first level whose harmonics all stay below half the rate for a phase increment `d` (cycles per
    // sample): 0 when d × 1024 < 1, else the smallest k ≥ 1 with d × (1024 / 2^k) < 1. Increments at or above
    // half the rate give 10 or 11, past the stack. Any thread.
    static int levelForIncrement(float d) noexcept {
        if (!(d * static_cast<float>(kSourceSize) >= 1.0f)) {
            return 0;
        }
        int k = 1;
        while (k <= kLevelCount && !(d * static_cast<float>(kSourceSize >> k) < 1.0f)) {
            ++k;
        }
        return k;
    }

    std::array<float*, kLevelCount> levels{}; // level i: kSourceSize >> i samples

private:
    std::unique_ptr<float[]> block_;
};

} // namespace VeloraCore
