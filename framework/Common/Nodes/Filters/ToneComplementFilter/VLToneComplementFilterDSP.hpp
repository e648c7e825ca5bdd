#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_atone.hpp"

// The tone-complement filter's table: a first-order high-pass set by its half-power point.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 halfPowerPoint: 12.0 ... 20000.0 Hz, default 1000.0; module field `hp`
//   1 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLToneComplementFilterParameters {
    enum Address : AUParameterAddress { halfPowerPoint = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"halfPowerPoint", "Half-Power Point (Hz)", halfPowerPoint, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_atone> module = {sp_atone_create, sp_atone_init, sp_atone_compute, sp_atone_destroy};
    static constexpr float sp_atone::* fields[] = {&sp_atone::hp};
};

// The tone-complement filter kernel: the filter family's frame over `sp_atone`.
using VLToneComplementFilterDSP = VLFilterDSP<VLToneComplementFilterParameters>;

// A new tone-complement filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createToneComplementFilterDSP(int channelCount, double sampleRate);
