#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// The reverb of the built-in 'rvb2' unit, which AVAudioUnitReverb hosts as well: early
// reflections from a tapped delay line, then a feedback delay network.
//
// Parameters: 0 dry/wet mix, 0 to 100 % [100] (0 is the input only); 1 gain of the reverberant
// signal, -20 to 20 dB [0]; 2 and 3 minimum and maximum delay time, 0.0001 to 1 s [0.008,
// 0.05]; 4 and 5 decay time (to -60 dB) at 0 Hz and at half the rate, 0.001 to 20 s [1, 0.5];
// 6 reflection count, 1 to 1000 [1].
//
// Network (after Jot and Chaigne, "Digital delay networks for designing artificial
// reverberators", AES 1991): eight lines whose lengths spread geometrically between the two
// delay times, mixed by an 8 × 8 Householder reflection (lossless), each with a one-pole
// absorption filter whose gain at 0 Hz and at half the rate gives the two decay times for
// that line's length. Early reflections: up to 32 taps (the reflection count, capped there for
// cost) at seeded pseudo-random times up to the maximum delay time, alternately to the left
// and the right output, with random signs and equal energy. Renders repeat exactly.
class ReverbDSP final : public BuiltInEffectDSP {
public:
    enum Parameter { dryWetMix, gain, minDelayTime, maxDelayTime, decayTimeAt0Hz, decayTimeAtNyquist, reflections };
    static constexpr BuiltInParameter kParameters[] = {
        {0, 0.0f, 100.0f, 100.0f},   {1, -20.0f, 20.0f, 0.0f},  {2, 0.0001f, 1.0f, 0.008f},
        {3, 0.0001f, 1.0f, 0.05f},   {4, 0.001f, 20.0f, 1.0f},  {5, 0.001f, 20.0f, 0.5f},
        {6, 1.0f, 1000.0f, 1.0f},
    };
    static constexpr int kLines = 8;
    static constexpr int kMaximumTaps = 32;

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;

private:
    void design(std::span<const float> values) noexcept;

    int channels_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;
    std::vector<float> lines_; // line i at [i * (mask_ + 1)]
    std::vector<float> early_; // the mono input, for the taps
    std::array<float, kLines> state_{};
    std::array<std::uint32_t, kLines> length_{};
    std::array<float, kLines> a_{}, b_{};
    std::array<std::uint32_t, kMaximumTaps> tapDelay_{};
    std::array<float, kMaximumTaps> tapGain_{};
    int taps_ = 0;
    std::array<float, 5> designed_{}; // the values of ids 2 to 6 the design is for
    bool hasDesign_ = false;
};

} // namespace platform
