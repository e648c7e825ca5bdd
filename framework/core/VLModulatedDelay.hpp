#pragma once

#include "framework/core/AdjustableDelayLine.hpp"
#include "framework/core/Sampler/FunctionTableOscillator.hpp"

#include <cstdint>

// The sweep shape and window of a modulated delay: 0 chorus, 1 flanger.
enum class VLModulatedDelayType : std::int32_t { chorus = 0, flanger = 1 };

// The engine of the chorus and the flanger: channels 0 and 1 each through a fractional delay
// line whose delay a table oscillator sweeps, the right sweep a quarter period ahead of the
// left, mixed with the direct signal.
//
// Chorus: a sine sweeps the delay around the middle of 3.518 to 24 ms, by half the window
// times the depth. Flanger: a triangle (-0.5 to 0.5) sweeps it above a 0.01 ms floor,
// delay = 0.01 + 4.995 x depth x (triangle + 1) ms. Output = (1 - mix) x input + mix x delayed.
// `init` and `deinit` run on a control thread (or while not rendering); the setters and
// `Render` on the render thread.
class VLModulatedDelay {
public:
    explicit VLModulatedDelay(VLModulatedDelayType type) noexcept : type_(type) {}

    // Window, oscillator table (256 entries, phase 0) and both lines for `sampleRate`.
    void init(int channelCount, double sampleRate);
    // Releases both lines and the table.
    void deinit() noexcept;

    void setModFrequencyHz(float hz) noexcept { oscillator_.setFrequency(hz); }
    void setModDepthFraction(float depth) noexcept { modDepth_ = depth; }
    void setDryWetMix(float mix) noexcept { mix_ = mix; }
    void setLeftFeedback(float feedback) noexcept { left_.feedback = feedback; }
    void setRightFeedback(float feedback) noexcept { right_.feedback = feedback; }

    // Renders `frameCount` frames of channel 0, and of channel 1 when `channelCount` is 2 or
    // more, from `in` to `out` (which may be the same buffers).
    void Render(std::uint32_t channelCount, std::uint32_t frameCount, const float* const in[2],
                float* const out[2]) noexcept;

    VLModulatedDelayType type() const noexcept { return type_; }
    float minDelayMs() const noexcept { return minDelayMs_; }
    float maxDelayMs() const noexcept { return maxDelayMs_; }
    // Read by tests: the lines and the oscillator.
    const VeloraCore::AdjustableDelayLine& leftLine() const noexcept { return left_; }
    const VeloraCore::AdjustableDelayLine& rightLine() const noexcept { return right_; }
    const VeloraCore::FunctionTableOscillator& oscillator() const noexcept { return oscillator_; }

private:
    VLModulatedDelayType type_;
    float minDelayMs_ = 3.518f;
    float maxDelayMs_ = 24.0f;
    float midDelayMs_ = (24.0f + 3.518f) / 2.0f;
    float halfRangeMs_ = (24.0f - 3.518f) / 2.0f;
    float modFrequencyHz_ = 1.0f;
    float modDepth_ = 0.0f;
    float mix_ = 0.0f;
    VeloraCore::AdjustableDelayLine left_;
    VeloraCore::AdjustableDelayLine right_;
    VeloraCore::FunctionTableOscillator oscillator_;
};
