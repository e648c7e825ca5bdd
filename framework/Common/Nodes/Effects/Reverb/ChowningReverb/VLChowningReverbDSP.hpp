#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_jcrev.hpp"

#include <array>

// The Chowning reverb has no parameters; address 0 is its ramp duration, which the kernel
// ignores (every address reads 0).
struct VLChowningReverbParameters {
    enum Address : AUParameterAddress { rampDuration = 0 };
    static constexpr std::array<VLNodeParameter, 0> table{};
};

// The Chowning reverb's kernel: the reverberator module as a paired-module kernel (channel 0
// through the first instance, every further channel through the second); its output is the
// reverberation alone.
class VLChowningReverbDSP final
    : public VLPairedModuleDSP<VLChowningReverbDSP, VLChowningReverbParameters, sp_jcrev, sp_jcrev_create,
                               sp_jcrev_destroy, sp_jcrev_init> {
public:
    // Nothing to feed. Render thread.
    void load(sp_jcrev&) const noexcept {}
    static float compute(sp_jcrev& r, float in) noexcept { return platform::soundpipe::jcrevSample(r, in); }
};

// A new Chowning reverb kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createChowningReverbDSP(int channelCount, double sampleRate);
