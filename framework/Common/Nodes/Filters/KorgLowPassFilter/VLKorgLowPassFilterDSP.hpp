#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_wpkorg35.hpp"

// The Korg low-pass filter's table: the Korg 35 resonant low-pass with saturation.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 cutoffFrequency: 0.0 ... 22050.0 Hz, default 1000.0; module field `cutoff`
//   1 resonance: 0.0 ... 2.0, default 1.0; module field `res`
//   2 saturation: 0.0 ... 10.0, default 0.0; module field `saturation`
//   3 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLKorgLowPassFilterParameters {
    enum Address : AUParameterAddress { cutoffFrequency = 0, resonance = 1, saturation = 2, rampDuration = 3 };
    static constexpr VLNodeParameter table[] = {
        {"cutoffFrequency", "Filter cutoff", cutoffFrequency, 0.0f, 22050.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"resonance", "Filter resonance (should be between 0-2)", resonance, 0.0f, 2.0f, AudioUnitParameterUnit::Generic, 1.0f, VLNodeParameter::kStandardFlags, true, true},
        {"saturation", "Filter saturation.", saturation, 0.0f, 10.0f, AudioUnitParameterUnit::Generic, 0.0f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_wpkorg35> module = {sp_wpkorg35_create, sp_wpkorg35_init, sp_wpkorg35_compute, sp_wpkorg35_destroy};
    static constexpr float sp_wpkorg35::* fields[] = {&sp_wpkorg35::cutoff, &sp_wpkorg35::res, &sp_wpkorg35::saturation};

    // The cutoff reaches the module 0.0001 Hz lower (in double precision, stored as float).
    static float moduleValue(AUParameterAddress address, float value) noexcept {
        return address == cutoffFrequency ? static_cast<float>(static_cast<double>(value) - 0.0001) : value;
    }
};

// The Korg low-pass filter kernel: the filter family's frame over `sp_wpkorg35`.
using VLKorgLowPassFilterDSP = VLFilterDSP<VLKorgLowPassFilterParameters>;

// A new Korg low-pass filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createKorgLowPassFilterDSP(int channelCount, double sampleRate);
