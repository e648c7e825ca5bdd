#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_tone.hpp"

// The tone filter's table: a first-order low-pass set by its half-power point.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 halfPowerPoint: 12.0 ... 20000.0 Hz, default 1000.0; module field `hp`
//   1 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLToneFilterParameters {
    enum Address : AUParameterAddress { halfPowerPoint = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"halfPowerPoint", "Half-Power Point (Hz)", halfPowerPoint, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_tone> module = {sp_tone_create, sp_tone_init, sp_tone_compute, sp_tone_destroy};
    static constexpr float sp_tone::* fields[] = {&sp_tone::hp};
};

// The tone filter kernel: the filter family's frame over `sp_tone`.
using VLToneFilterDSP = VLFilterDSP<VLToneFilterParameters>;

// A new tone filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createToneFilterDSP(int channelCount, double sampleRate);
