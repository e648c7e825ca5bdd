#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_moogladder.hpp"

// The Moog-ladder filter's table: a four-pole resonant low-pass.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 cutoffFrequency: 12.0 ... 22050.0 Hz, default 1000.0; module field `freq`
//   1 resonance: 0.0 ... 2.0, default 0.5; module field `res`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLMoogLadderParameters {
    enum Address : AUParameterAddress { cutoffFrequency = 0, resonance = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"cutoffFrequency", "Cutoff Frequency (Hz)", cutoffFrequency, 12.0f, 22050.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"resonance", "Resonance (%)", resonance, 0.0f, 2.0f, AudioUnitParameterUnit::Percent, 0.5f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_moogladder> module = {sp_moogladder_create, sp_moogladder_init, sp_moogladder_compute, sp_moogladder_destroy};
    static constexpr float sp_moogladder::* fields[] = {&sp_moogladder::freq, &sp_moogladder::res};
    static void computePair(sp_moogladder& a, sp_moogladder& b, const float* inA, const float* inB, float* outA,
                            float* outB, std::uint32_t frames) noexcept {
        platform::soundpipe::moogladderPair(a, b, inA, inB, outA, outB, frames);
    }
};

// The Moog-ladder filter kernel: the filter family's frame over `sp_moogladder`.
using VLMoogLadderDSP = VLFilterDSP<VLMoogLadderParameters>;

// A new Moog-ladder filter kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createMoogLadderDSP(int channelCount, double sampleRate);
