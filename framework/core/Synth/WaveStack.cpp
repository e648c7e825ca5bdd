#include "framework/core/Synth/WaveStack.hpp"

#include "platform/foundation/FFT.hpp"

#include <algorithm>
#include <vector>

namespace VeloraCore {

WaveStack::WaveStack() : block_(std::make_unique<float[]>(2 * kSourceSize)) {
    float* level = block_.get();
    for (int i = 0; i < kLevelCount; ++i) {
        levels[static_cast<std::size_t>(i)] = level;
        level += kSourceSize >> i;
    }
}

void WaveStack::initStack(const float* waveform, int maxHarmonic) {
    std::copy(waveform, waveform + kSourceSize, levels[0]);
    const std::unique_ptr<platform::FFT> fft = platform::FFT::create(kSourceSize);
    if (!fft) {
        return;
    }
    std::vector<platform::FFT::Complex> bins(fft->binCount());
    std::vector<float> scratch(kSourceSize);
    fft->forwardReal(std::span<const float>(levels[0], kSourceSize), bins);
    // The inverse is unnormalised: a forward-then-inverse pass multiplies by 1024, so the rebuilt levels carry
    // twice the source amplitude.
    constexpr float kScale = 1.0f / static_cast<float>(kMaxHarmonic);
    // Level 0 keeps the source as it is when every harmonic may stay.
    const int first = maxHarmonic == kMaxHarmonic ? 1 : 0;
    for (int i = first; i < kLevelCount; ++i) {
        const int keep = std::clamp(std::min(kMaxHarmonic >> i, maxHarmonic), 0, kMaxHarmonic + 1);
        // The bins stay zeroed, so each level starts from the spectrum of the one before.
        std::fill(bins.begin() + keep, bins.end(), platform::FFT::Complex{});
        fft->inverseReal(bins, scratch);
        const int stride = 1 << i;
        float* level = levels[static_cast<std::size_t>(i)];
        for (int j = 0; j * stride < kSourceSize; ++j) {
            level[j] = scratch[static_cast<std::size_t>(j * stride)] * kScale;
        }
    }
}

} // namespace VeloraCore
