#pragma once

#include "framework/core/VLTableEffectDSP.hpp"

#include <cstdint>

// The tremolo's parameters, handed on without clamping; address 2 is the ramp duration in
// seconds (not in the tree).
//   frequency  0 to 100 Hz, 10      depth  0 to 1, 1
struct VLTremoloParameters {
    enum Address : AUParameterAddress { frequency = 0, depth = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (Hz)", frequency, 0.0f, 100.0f, AudioUnitParameterUnit::Hertz, 10.0f},
        {"depth", "Depth", depth, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f},
    };
};

// The tremolo's kernel: every channel times 1 - v, where v is the next step of a table
// oscillator at half the frequency with the depth as its amplitude. The oscillator steps once
// per channel in channel order, so with two channels the tremolo runs at `frequency` and the
// two gains of a frame come from consecutive steps; one channel runs it at half the frequency.
//
// Notes: ramps step every 8 frames, also while stopped; a stopped kernel, or one without a
// table, passes its input through; the oscillator keeps its phase across stop and start. At
// depth 0 the input passes and the oscillator moves on without being read.
class VLTremoloDSP final : public VLTableEffectDSP<VLTremoloParameters> {
public:
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Silent input gives silent output at once; a cycle left out moves the oscillator as
    // rendering it would. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override;
};

// A new tremolo kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createTremoloDSP(int channelCount, double sampleRate);
