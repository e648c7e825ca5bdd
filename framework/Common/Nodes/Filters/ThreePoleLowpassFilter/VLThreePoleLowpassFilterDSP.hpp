#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_lpf18.hpp"

// The three-pole low-pass filter's table: a resonant 18 dB per octave low-pass with distortion; its first address is the distortion.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 distortion: 0.0 ... 2.0, default 0.5; module field `dist`
//   1 cutoffFrequency: 12.0 ... 20000.0 Hz, default 1500.0; module field `cutoff`
//   2 resonance: 0.0 ... 2.0, default 0.5; module field `res`
//   3 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLThreePoleLowpassFilterParameters {
    enum Address : AUParameterAddress { distortion = 0, cutoffFrequency = 1, resonance = 2, rampDuration = 3 };
    static constexpr VLNodeParameter table[] = {
        {"distortion", "Distortion (%)", distortion, 0.0f, 2.0f, AudioUnitParameterUnit::Percent, 0.5f, VLNodeParameter::kStandardFlags, true, true},
        {"cutoffFrequency", "Cutoff Frequency (Hz)", cutoffFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1500.0f, VLNodeParameter::kStandardFlags, true, true},
        {"resonance", "Resonance (%)", resonance, 0.0f, 2.0f, AudioUnitParameterUnit::Percent, 0.5f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_lpf18> module = {sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy};
    static constexpr float sp_lpf18::* fields[] = {&sp_lpf18::dist, &sp_lpf18::cutoff, &sp_lpf18::res};
};

// The three-pole low-pass filter kernel: the filter family's frame over `sp_lpf18`.
using VLThreePoleLowpassFilterDSP = VLFilterDSP<VLThreePoleLowpassFilterParameters>;

// A new three-pole low-pass filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createThreePoleLowpassFilterDSP(int channelCount, double sampleRate);
