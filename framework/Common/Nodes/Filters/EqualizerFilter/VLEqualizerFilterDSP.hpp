#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_eqfil.hpp"

// The band equaliser's table: a boost or cut of a band, unity gain away from it.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 centerFrequency: 12.0 ... 20000.0 Hz, default 1000.0; module field `freq`
//   1 bandwidth: 0.0 ... 20000.0 Hz, default 100.0; module field `bw`
//   2 gain: 0.0 ... 10.0, default 10.0; module field `gain`
//   3 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLEqualizerFilterParameters {
    enum Address : AUParameterAddress { centerFrequency = 0, bandwidth = 1, gain = 2, rampDuration = 3 };
    static constexpr VLNodeParameter table[] = {
        {"centerFrequency", "Center Frequency (Hz)", centerFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"bandwidth", "Bandwidth (Hz)", bandwidth, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 100.0f, VLNodeParameter::kStandardFlags, true, true},
        {"gain", "Gain (%)", gain, 0.0f, 10.0f, AudioUnitParameterUnit::Percent, 10.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_eqfil> module = {sp_eqfil_create, sp_eqfil_init, sp_eqfil_compute, sp_eqfil_destroy};
    static constexpr float sp_eqfil::* fields[] = {&sp_eqfil::freq, &sp_eqfil::bw, &sp_eqfil::gain};
};

// The band equaliser kernel: the filter family's frame over `sp_eqfil`.
using VLEqualizerFilterDSP = VLFilterDSP<VLEqualizerFilterParameters>;

// A new band equaliser kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createEqualizerFilterDSP(int channelCount, double sampleRate);
