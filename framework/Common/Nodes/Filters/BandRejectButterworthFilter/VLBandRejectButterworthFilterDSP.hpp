#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_butbr.hpp"

// The Butterworth band-reject filter's table: a second-order Butterworth band-reject.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 centerFrequency: 12.0 ... 20000.0 Hz, default 3000.0; module field `freq`
//   1 bandwidth: 0.0 ... 20000.0 Hz, default 2000.0; module field `bw`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLBandRejectButterworthFilterParameters {
    enum Address : AUParameterAddress { centerFrequency = 0, bandwidth = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"centerFrequency", "Center Frequency (Hz)", centerFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 3000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"bandwidth", "Bandwidth (Hz)", bandwidth, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 2000.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_butbr> module = {sp_butbr_create, sp_butbr_init, sp_butbr_compute, sp_butbr_destroy};
    static constexpr float sp_butbr::* fields[] = {&sp_butbr::freq, &sp_butbr::bw};
};

// The Butterworth band-reject filter kernel: the filter family's frame over `sp_butbr`.
using VLBandRejectButterworthFilterDSP = VLFilterDSP<VLBandRejectButterworthFilterParameters>;

// A new Butterworth band-reject filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createBandRejectButterworthFilterDSP(int channelCount, double sampleRate);
