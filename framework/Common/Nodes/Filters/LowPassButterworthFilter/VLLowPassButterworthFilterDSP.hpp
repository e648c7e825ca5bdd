#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_butlp.hpp"

// The Butterworth low-pass filter's table: a second-order Butterworth low-pass.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 cutoffFrequency: 12.0 ... 20000.0 Hz, default 1000.0; module field `freq`
//   1 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLLowPassButterworthFilterParameters {
    enum Address : AUParameterAddress { cutoffFrequency = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"cutoffFrequency", "Cutoff Frequency (Hz)", cutoffFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_butlp> module = {sp_butlp_create, sp_butlp_init, sp_butlp_compute, sp_butlp_destroy};
    static constexpr float sp_butlp::* fields[] = {&sp_butlp::freq};
};

// The Butterworth low-pass filter kernel: the filter family's frame over `sp_butlp`.
using VLLowPassButterworthFilterDSP = VLFilterDSP<VLLowPassButterworthFilterParameters>;

// A new Butterworth low-pass filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createLowPassButterworthFilterDSP(int channelCount, double sampleRate);
