#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_butbp.hpp"

// The Butterworth band-pass filter's table: a second-order Butterworth band-pass.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 centerFrequency: 12.0 ... 20000.0 Hz, default 2000.0; module field `freq`
//   1 bandwidth: 0.0 ... 20000.0 Hz, default 100.0; module field `bw`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLBandPassButterworthFilterParameters {
    enum Address : AUParameterAddress { centerFrequency = 0, bandwidth = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"centerFrequency", "Center Frequency (Hz)", centerFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 2000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"bandwidth", "Bandwidth (Hz)", bandwidth, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 100.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_butbp> module = {sp_butbp_create, sp_butbp_init, sp_butbp_compute, sp_butbp_destroy};
    static constexpr float sp_butbp::* fields[] = {&sp_butbp::freq, &sp_butbp::bw};
};

// The Butterworth band-pass filter kernel: the filter family's frame over `sp_butbp`.
using VLBandPassButterworthFilterDSP = VLFilterDSP<VLBandPassButterworthFilterParameters>;

// A new Butterworth band-pass filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createBandPassButterworthFilterDSP(int channelCount, double sampleRate);
