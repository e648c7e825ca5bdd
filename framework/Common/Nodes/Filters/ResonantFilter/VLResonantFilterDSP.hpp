#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_reson.hpp"

// The resonant filter's table: a two-pole band-pass set by centre frequency and bandwidth.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 frequency: 100.0 ... 20000.0 Hz, default 4000.0; module field `freq`
//   1 bandwidth: 0.0 ... 10000.0 Hz, default 1000.0; module field `bw`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLResonantFilterParameters {
    enum Address : AUParameterAddress { frequency = 0, bandwidth = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Center frequency of the filter, or frequency position of the peak response.", frequency, 100.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 4000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"bandwidth", "Bandwidth of the filter.", bandwidth, 0.0f, 10000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_reson> module = {sp_reson_create, sp_reson_init, sp_reson_compute, sp_reson_destroy};
    static constexpr float sp_reson::* fields[] = {&sp_reson::freq, &sp_reson::bw};
};

// The resonant filter kernel: the filter family's frame over `sp_reson`.
using VLResonantFilterDSP = VLFilterDSP<VLResonantFilterParameters>;

// A new resonant filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createResonantFilterDSP(int channelCount, double sampleRate);
