#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_mode.hpp"

// The modal resonance filter's table: a resonance set by frequency and quality factor.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 frequency: 12.0 ... 20000.0 Hz, default 500.0; module field `freq`
//   1 qualityFactor: 0.0 ... 100.0, default 50.0; module field `q`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLModalResonanceFilterParameters {
    enum Address : AUParameterAddress { frequency = 0, qualityFactor = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Resonant Frequency (Hz)", frequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 500.0f, VLNodeParameter::kStandardFlags, true, true},
        {"qualityFactor", "Quality Factor", qualityFactor, 0.0f, 100.0f, AudioUnitParameterUnit::Generic, 50.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_mode> module = {sp_mode_create, sp_mode_init, sp_mode_compute, sp_mode_destroy};
    static constexpr float sp_mode::* fields[] = {&sp_mode::freq, &sp_mode::q};
};

// The modal resonance filter kernel: the filter family's frame over `sp_mode`.
using VLModalResonanceFilterDSP = VLFilterDSP<VLModalResonanceFilterParameters>;

// A new modal resonance filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createModalResonanceFilterDSP(int channelCount, double sampleRate);
