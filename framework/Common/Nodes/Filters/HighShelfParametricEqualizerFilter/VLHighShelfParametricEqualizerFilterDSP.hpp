#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_pareq.hpp"

// The high-shelf equaliser's table: the parametric equaliser in mode 2 (high shelf); its frequency row is "centerFrequency".
// Parameters (addresses; each clamped to its range in the kernel):
//   0 centerFrequency: 12.0 ... 20000.0 Hz, default 1000.0; module field `fc`
//   1 gain: 0.0 ... 10.0, default 1.0; module field `v`
//   2 q: 0.0 ... 2.0, default 0.707; module field `q`
//   3 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLHighShelfParametricEqualizerFilterParameters {
    enum Address : AUParameterAddress { centerFrequency = 0, gain = 1, q = 2, rampDuration = 3 };
    static constexpr VLNodeParameter table[] = {
        {"centerFrequency", "Corner Frequency (Hz)", centerFrequency, 12.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 1000.0f, VLNodeParameter::kStandardFlags, true, true},
        {"gain", "Gain", gain, 0.0f, 10.0f, AudioUnitParameterUnit::Generic, 1.0f, VLNodeParameter::kStandardFlags, true, true},
        {"q", "Q", q, 0.0f, 2.0f, AudioUnitParameterUnit::Generic, 0.707f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_pareq> module = {sp_pareq_create, sp_pareq_init, sp_pareq_compute, sp_pareq_destroy};
    static constexpr float sp_pareq::* fields[] = {&sp_pareq::fc, &sp_pareq::v, &sp_pareq::q};

    // The module's mode, set once after each init.
    static void prepare(sp_pareq& module) noexcept { module.mode = 2.0f; }
};

// The high-shelf equaliser kernel: the filter family's frame over `sp_pareq`.
using VLHighShelfParametricEqualizerFilterDSP = VLFilterDSP<VLHighShelfParametricEqualizerFilterParameters>;

// A new high-shelf equaliser kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createHighShelfParametricEqualizerFilterDSP(int channelCount, double sampleRate);
