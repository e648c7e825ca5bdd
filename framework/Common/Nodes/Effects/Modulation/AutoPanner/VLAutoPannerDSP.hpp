#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"
#include "framework/core/VLTableEffectDSP.hpp"
#include "platform/soundpipe/sp_panst.hpp"

#include <cstdint>

// The auto-panner's parameters are the tremolo's: frequency 0 to 100 Hz (10) and depth 0 to 1
// (1), handed on without clamping; address 2 is the ramp duration in seconds.
using VLAutoPannerParameters = VLTremoloParameters;

// The auto-panner's kernel: a table oscillator at `frequency` with amplitude 1 gives v once per
// frame, and the stereo panner places channels 0 and 1 at (2v - 1) x depth, held to -1...1.
//
// Notes: the stereo rule of the effect frame applies (one channel feeds both panner inputs and
// takes the left output; channels past the second are copied through). Ramps step every 8
// frames, also while stopped; a stopped kernel, or one without a table, passes its input
// through; oscillator and panner keep their state across stop and start. At depth 0 the
// panner sits at the centre (both channels at the equal-power gain, about -3 dB) and the
// oscillator moves on without being read.
class VLAutoPannerDSP final : public VLTableEffectDSP<VLAutoPannerParameters> {
    using Frame = VLTableEffectDSP<VLAutoPannerParameters>;

public:
    ~VLAutoPannerDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Silent input gives silent output at once; a cycle left out moves the oscillator as
    // rendering it would. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override;

private:
    sp_panst* panner_ = nullptr;
};

// A new auto-panner kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createAutoPannerDSP(int channelCount, double sampleRate);
