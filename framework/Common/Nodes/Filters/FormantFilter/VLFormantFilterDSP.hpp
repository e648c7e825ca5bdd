#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_fofilt.hpp"

// The formant filter's table: a resonance whose impulse response rises over the attack time and falls over the decay time.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 centerFrequency: 12.0 ... 20000.0 Hz, default 1000.0; module field `freq`
//   1 attackDuration: 0.0 ... 0.1 s, default 0.007; module field `atk`
//   2 decayDuration: 0.0 ... 0.1 s, default 0.04; module field `dec`
//   3 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLFormantFilterParameters {
    enum Address : AUParameterAddress { centerFrequency = 0, attackDuration = 1, decayDuration = 2, rampDuration = 3 };
    static constexpr VLNodeParameter table[] = {
        {"centerFrequency", "Center Frequency (Hz)", centerFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"attackDuration", "Impulse response attack time (Seconds)", attackDuration, 0.0f, 0.1f, AudioUnitParameterUnit::Seconds, 0.007f, VLNodeParameter::kStandardFlags, true, true},
        {"decayDuration", "Impulse reponse decay time (Seconds)", decayDuration, 0.0f, 0.1f, AudioUnitParameterUnit::Seconds, 0.04f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_fofilt> module = {sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy};
    static constexpr float sp_fofilt::* fields[] = {&sp_fofilt::freq, &sp_fofilt::atk, &sp_fofilt::dec};
};

// The formant filter kernel: the filter family's frame over `sp_fofilt`.
using VLFormantFilterDSP = VLFilterDSP<VLFormantFilterParameters>;

// A new formant filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createFormantFilterDSP(int channelCount, double sampleRate);
