#pragma once

#include "framework/Common/Nodes/Effects/Reverb/VLLoopReverbDSP.hpp"
#include "platform/soundpipe/sp_allpass.hpp"

// The flat-frequency-response reverb's parameter, limited by the kernel to its range; address 1
// is the ramp duration in seconds.
//   reverbDuration  0 to 10 s, 0.5
struct VLFlatFrequencyResponseReverbParameters {
    enum Address : AUParameterAddress { reverbDuration = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        clampedRow({"reverbDuration", "Reverb Duration (Seconds)", reverbDuration, 0.0f, 10.0f,
                    AudioUnitParameterUnit::Seconds, 0.5f}),
    };
};

// The flat-frequency-response reverb's kernel: one all-pass for channel 0 and one for every
// further channel, its loop set at `init`.
class VLFlatFrequencyResponseReverbDSP final
    : public VLLoopReverbDSP<VLFlatFrequencyResponseReverbDSP, VLFlatFrequencyResponseReverbParameters, sp_allpass, sp_allpass_create,
                             sp_allpass_destroy, sp_allpass_init, platform::soundpipe::allpassSample> {};

// A new flat-frequency-response reverb kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createFlatFrequencyResponseReverbDSP(int channelCount, double sampleRate);
