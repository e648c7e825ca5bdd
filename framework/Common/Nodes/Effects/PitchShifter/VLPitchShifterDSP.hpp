#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_pshift.hpp"

#include <algorithm>

// The pitch shifter's parameters, each limited by the kernel to its range; address 3 is the ramp
// duration in seconds (not in the tree).
//   shift  -24 to 24 semitones, 0
//   windowSize  0 to 10000 samples, 1024      crossfade  0 to 10000 samples, 512 (both published in hertz)
struct VLPitchShifterParameters {
    enum Address : AUParameterAddress { shift = 0, windowSize = 1, crossfade = 2, rampDuration = 3 };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"shift", "Pitch shift (in semitones)", shift, -24.0f, 24.0f, Unit::RelativeSemiTones, 0.0f}),
        clampedRow({"windowSize", "Window size (in samples)", windowSize, 0.0f, 10000.0f, Unit::Hertz, 1024.0f}),
        clampedRow({"crossfade", "Crossfade (in samples)", crossfade, 0.0f, 10000.0f, Unit::Hertz, 512.0f}),
    };
};

// The pitch shifter's kernel: the pitch-shifter module as a paired-module kernel. The module
// receives the shift unchanged, the window held at 2 samples or more and the crossfade held
// below the window.
class VLPitchShifterDSP final
    : public VLPairedModuleDSP<VLPitchShifterDSP, VLPitchShifterParameters, sp_pshift, sp_pshift_create,
                               sp_pshift_destroy, sp_pshift_init> {
public:
    // Render thread.
    void load(sp_pshift& p) const noexcept {
        const float window = std::max(2.0f, value(windowSize));
        p.shift = value(shift);
        p.window = window;
        p.xfade = std::min(value(crossfade), window - 1.0f);
    }
    static float compute(sp_pshift& p, float in) noexcept { return platform::soundpipe::pshiftSample(p, in); }
};

// A new pitch shifter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createPitchShifterDSP(int channelCount, double sampleRate);
