#pragma once

#include "framework/core/VLStereoModuleDSP.hpp"
#include "platform/soundpipe/sp_revsc.hpp"

#include <cstdint>

// The Costello reverb's parameters, each limited by the kernel to its range; address 2 is the
// ramp duration in seconds (not in the tree).
//   feedback         0 to 1, 0.6 (length of the tail)
//   cutoffFrequency  12 to 20000 Hz, 4000 (brightness of the tail)
struct VLCostelloReverbParameters {
    enum Address : AUParameterAddress { feedback = 0, cutoffFrequency = 1, rampDuration = 2 };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"feedback", "Feedback", feedback, 0.0f, 1.0f, Unit::Generic, 0.6f}),
        clampedRow({"cutoffFrequency", "Cutoff Frequency", cutoffFrequency, 12.0f, 20000.0f, Unit::Hertz, 4000.0f}),
    };
};

// The Costello reverb's kernel: the stereo reverberator module over channels 0 and 1 (see
// sp_revsc), its feedback and cutoff fed from the ramps unchanged.
//
// Notes: ramps step every 8 frames, also while stopped; a stopped kernel passes its input
// through and keeps the tail where it was. `reset` empties the tail (the drift starts again
// from the record's seed). The stereo rule of the effect frame applies (one channel feeds
// both sides).
class VLCostelloReverbDSP final
    : public VLStereoModuleDSP<VLCostelloReverbDSP, VLCostelloReverbParameters, sp_revsc, sp_revsc_create,
                               sp_revsc_destroy, sp_revsc_init> {
public:
    // Render thread.
    void load(sp_revsc& r) const noexcept {
        r.feedback = value(feedback);
        r.lpfreq = value(cutoffFrequency);
    }
    static void frame(sp_revsc& r, float inLeft, float inRight, float& outLeft, float& outRight) noexcept {
        platform::soundpipe::revscFrame(r, inLeft, inRight, outLeft, outRight);
    }
    // Rung out once quiet for twice its longest line; a cycle left out moves the drift.
    static std::uint32_t tailFrames(const sp_revsc& r) noexcept { return platform::soundpipe::revscTailFrames(r); }
    static void skip(sp_revsc& r, std::uint32_t frames) noexcept { platform::soundpipe::revscSkip(r, frames); }
};

// A new Costello reverb kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createCostelloReverbDSP(int channelCount, double sampleRate);
