#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_buthp.hpp"

// The Butterworth high-pass filter's table: a second-order Butterworth high-pass.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 cutoffFrequency: 12.0 ... 20000.0 Hz, default 500.0; module field `freq`
//   1 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLHighPassButterworthFilterParameters {
    enum Address : AUParameterAddress { cutoffFrequency = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"cutoffFrequency", "Cutoff Frequency (Hz)", cutoffFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 500.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_buthp> module = {sp_buthp_create, sp_buthp_init, sp_buthp_compute, sp_buthp_destroy};
    static constexpr float sp_buthp::* fields[] = {&sp_buthp::freq};
};

// The Butterworth high-pass filter kernel: the filter family's frame over `sp_buthp`.
using VLHighPassButterworthFilterDSP = VLFilterDSP<VLHighPassButterworthFilterParameters>;

// A new Butterworth high-pass filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createHighPassButterworthFilterDSP(int channelCount, double sampleRate);
