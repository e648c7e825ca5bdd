#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

namespace platform {

// The dynamics processor of the built-in 'dcmp' unit: stereo-linked feed-forward
// compression and downward expansion on a peak detector, then the master gain.
//
// Parameters: 0 threshold T, -100 to 20 dB [-20]; 1 head room H, 0.1 to 40 dB [5];
// 2 expansion ratio, 1 to 50 [2]; 3 expansion threshold E, -120 to 0 dB [-100]; 4 attack
// time, 0.0001 to 0.3 s [0.001]; 5 release time, 0.01 to 3 s [0.05]; 6 master gain, -40 to
// 40 dB [0]. Meters, set by every render from its last frame: 1000 the gain change of the
// compression and expansion in dB (0 or below), 2000 the detected input level in dB, 3000
// the output level in dB (levels floor at -120 dB).
//
// The detector follows the largest magnitude over the channels with one-pole smoothing (the
// attack time constant while the level rises, the release's while it falls). A detected
// level L above T becomes T + H·tanh((L - T) / H), so the output approaches T + H softly and
// never passes it; below E the level falls by the ratio: E + (L - E)·ratio. Every channel gets
// the same gain (the stereo image holds), the master gain last.
class DynamicsProcessorDSP final : public BuiltInEffectDSP {
public:
    enum Parameter {
        threshold, headRoom, expansionRatio, expansionThreshold, attackTime, releaseTime, masterGain,
        compressionAmount, inputAmplitude, outputAmplitude
    };
    static constexpr BuiltInParameter kParameters[] = {
        {0, -100.0f, 20.0f, -20.0f},   {1, 0.1f, 40.0f, 5.0f},     {2, 1.0f, 50.0f, 2.0f},
        {3, -120.0f, 0.0f, -100.0f},   {4, 0.0001f, 0.3f, 0.001f}, {5, 0.01f, 3.0f, 0.05f},
        {6, -40.0f, 40.0f, 0.0f},      {1000, -200.0f, 200.0f, 0.0f, true},
        {2000, -200.0f, 200.0f, -120.0f, true}, {3000, -200.0f, 200.0f, -120.0f, true},
    };

    void prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) override;
    void reset() noexcept override;
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override;

private:
    int channels_ = 0;
    float sampleRate_ = 44100.0f;
    float envelope_ = 0.0f;
};

} // namespace platform
