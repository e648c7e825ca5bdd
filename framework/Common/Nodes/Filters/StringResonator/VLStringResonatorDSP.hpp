#pragma once

#include "framework/core/VLFilterDSP.hpp"
#include "platform/soundpipe/sp_streson.hpp"

// The string resonator's table: a tuned feedback delay ringing at a fundamental; the feedback is a fraction.
// Parameters (addresses; each clamped to its range in the kernel):
//   0 fundamentalFrequency: 12.0 ... 10000.0 Hz, default 100.0; module field `freq`
//   1 feedback: 0.0 ... 1.0, default 0.95; module field `fdbgain`
//   2 rampDuration: glide length in seconds of every parameter (no tree entry)
struct VLStringResonatorParameters {
    enum Address : AUParameterAddress { fundamentalFrequency = 0, feedback = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"fundamentalFrequency", "Fundamental Frequency (Hz)", fundamentalFrequency, 12.0f, 10000.0f, AudioUnitParameterUnit::Hertz, 100.0f, VLNodeParameter::kStandardFlags, true, true},
        {"feedback", "Feedback (%)", feedback, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.95f, VLNodeParameter::kStandardFlags, true, true},
    };
    static constexpr VLFilterModule<sp_streson> module = {sp_streson_create, sp_streson_init, sp_streson_compute, sp_streson_destroy};
    static constexpr float sp_streson::* fields[] = {&sp_streson::freq, &sp_streson::fdbgain};
};

// The string resonator kernel: the filter family's frame over `sp_streson`.
using VLStringResonatorDSP = VLFilterDSP<VLStringResonatorParameters>;

// A new string resonator kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createStringResonatorDSP(int channelCount, double sampleRate);
