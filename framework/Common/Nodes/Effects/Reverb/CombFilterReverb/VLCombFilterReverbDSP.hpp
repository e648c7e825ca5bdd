#pragma once

#include "framework/Common/Nodes/Effects/Reverb/VLLoopReverbDSP.hpp"
#include "platform/soundpipe/sp_comb.hpp"

// The comb-filter reverb's parameter, handed on unclamped (a negative duration reaches the
// module, which recirculates nothing for it); address 1 is the ramp duration in seconds.
//   reverbDuration  0 to 10 s, 1
struct VLCombFilterReverbParameters {
    enum Address : AUParameterAddress { reverbDuration = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"reverbDuration", "Reverb Duration (Seconds)", reverbDuration, 0.0f, 10.0f, AudioUnitParameterUnit::Seconds,
         1.0f},
    };
};

// The comb-filter reverb's kernel: one comb for channel 0 and one for every further channel,
// its loop set at `init`.
class VLCombFilterReverbDSP final
    : public VLLoopReverbDSP<VLCombFilterReverbDSP, VLCombFilterReverbParameters, sp_comb, sp_comb_create,
                             sp_comb_destroy, sp_comb_init, platform::soundpipe::combSample> {};

// A new comb-filter reverb kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createCombFilterReverbDSP(int channelCount, double sampleRate);
