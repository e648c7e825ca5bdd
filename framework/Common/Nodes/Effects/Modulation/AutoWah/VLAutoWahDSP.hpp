#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_autowah.hpp"

// The auto-wah's parameters, each limited by the kernel to 0...1; address 3 is the ramp
// duration in seconds (not in the tree).
//   wah  0        mix  1 (a fraction, published in percent)        amplitude  0.1
struct VLAutoWahParameters {
    enum Address : AUParameterAddress { wah = 0, mix = 1, amplitude = 2, rampDuration = 3 };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"wah", "Wah Amount", wah, 0.0f, 1.0f, Unit::Generic, 0.0f}),
        clampedRow({"mix", "Dry/Wet Mix", mix, 0.0f, 1.0f, Unit::Percent, 1.0f}),
        clampedRow({"amplitude", "Overall level", amplitude, 0.0f, 1.0f, Unit::Generic, 0.1f}),
    };
};

// The auto-wah's kernel: the auto-wah module as a paired-module kernel; the mix reaches the
// module as a percentage (times 100), wah and amplitude unchanged.
class VLAutoWahDSP final : public VLPairedModuleDSP<VLAutoWahDSP, VLAutoWahParameters, sp_autowah, sp_autowah_create,
                                                    sp_autowah_destroy, sp_autowah_init> {
public:
    // Render thread.
    void load(sp_autowah& w) const noexcept {
        w.wah = value(wah);
        w.wet_dry = value(mix) * 100.0f;
        w.level = value(amplitude);
    }
    static float compute(sp_autowah& w, float in) noexcept { return platform::soundpipe::autowahSample(w, in); }
};

// A new auto-wah kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createAutoWahDSP(int channelCount, double sampleRate);
