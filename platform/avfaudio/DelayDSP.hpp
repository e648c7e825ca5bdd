#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <vector>

namespace platform {

// The delay of the built-in delay unit behind AVAudioUnitDelay: a delay line read with linear
// interpolation, a one-pole low-pass at its output, and feedback of the filtered signal.
//
// Parameters: 0 wet/dry mix, 0 to 100 % [100]; 1 delay time, 0 to 2 s [1]; 2 feedback,
// -100 to 100 % [50]; 3 low-pass cutoff, 10 Hz to half the rate [15000].
//
// Per channel: d = the line read `delay time` back (at least one sample), w = LP(d) with
// LP(z) = a / (1 - (1 - a) z^-1), a = 1 - e^(-2π·fc / rate); the line takes x + feedback·w;
// the output is (1 - mix)·x + mix·w.
class DelayDSP final : public BuiltInEffectDSP {
public:
    enum Parameter { wetDryMix, delayTime, feedback, lowPassCutoff };
    static constexpr BuiltInParameter kParameters[] = {
        {0, 0.0f, 100.0f, 100.0f},
        {1, 0.0f, 2.0f, 1.0f},
        {2, -100.0f, 100.0f, 50.0f},
        {3, 10.0f, 0.0f, 15000.0f, false, 0.5f},
    };

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;

private:
    int channels_ = 0;
    double sampleRate_ = 44100.0;
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;
    std::vector<float> line_;     // channel c at [c * (mask_ + 1)]
    std::vector<float> lowPass_;  // the filter's state per channel
};

} // namespace platform
