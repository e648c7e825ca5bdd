#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_tbvcf.hpp"

// The TB-303 filter's table: a resonant low-pass with distortion and resonance asymmetry.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 cutoffFrequency: 12.0 ... 20000.0 Hz, default 500.0; module field `fco`
//   1 resonance: 0.0 ... 2.0, default 0.5; module field `res`
//   2 distortion: 0.0 ... 4.0, default 2.0; module field `dist`
//   3 resonanceAsymmetry: 0.0 ... 1.0, default 0.5; module field `asym`
//   4 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLRolandTB303FilterParameters {
    enum Address : AUParameterAddress { cutoffFrequency = 0, resonance = 1, distortion = 2, resonanceAsymmetry = 3, rampDuration = 4 };
    static constexpr VLNodeParameter table[] = {
        {"cutoffFrequency", "Cutoff Frequency (Hz)", cutoffFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 500.0f, VLNodeParameter::kStandardFlags, true, true},
        {"resonance", "Resonance", resonance, 0.0f, 2.0f, AudioUnitParameterUnit::Generic, 0.5f, VLNodeParameter::kStandardFlags, true, true},
        {"distortion", "Distortion", distortion, 0.0f, 4.0f, AudioUnitParameterUnit::Generic, 2.0f, VLNodeParameter::kStandardFlags, true, true},
        {"resonanceAsymmetry", "Resonance Asymmetry", resonanceAsymmetry, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.5f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_tbvcf> module = {sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy};
    static constexpr float sp_tbvcf::* fields[] = {&sp_tbvcf::fco, &sp_tbvcf::res, &sp_tbvcf::dist, &sp_tbvcf::asym};
};

// The TB-303 filter kernel: the filter family's frame over `sp_tbvcf`.
using VLRolandTB303FilterDSP = VLFilterDSP<VLRolandTB303FilterParameters>;

// A new TB-303 filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createRolandTB303FilterDSP(int channelCount, double sampleRate);
