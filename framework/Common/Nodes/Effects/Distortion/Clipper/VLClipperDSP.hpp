#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_clip.hpp"

// The clipper's parameter, limited by the kernel to its range; address 1 is the ramp duration
// in seconds (not in the tree).
//   limit  0 to 1, 1
struct VLClipperParameters {
    enum Address : AUParameterAddress { limit = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        clampedRow({"limit", "Threshold", limit, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f}),
    };
};

// The clipper's kernel: the clipper module as a paired-module kernel, its limit fed from the ramp.
class VLClipperDSP final
    : public VLPairedModuleDSP<VLClipperDSP, VLClipperParameters, sp_clip, sp_clip_create, sp_clip_destroy,
                               sp_clip_init> {
public:
    // The curve maps 0 to 0 and keeps no state.
    static constexpr bool kMemoryless = true;
    // Render thread.
    void load(sp_clip& c) const noexcept { c.lim = value(limit); }
    static float compute(sp_clip& c, float in) noexcept { return platform::soundpipe::clipSample(c, in); }
};

// A new clipper kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createClipperDSP(int channelCount, double sampleRate);
