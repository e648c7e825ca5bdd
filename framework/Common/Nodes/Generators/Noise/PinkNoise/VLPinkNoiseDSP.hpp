#pragma once

#include "framework/Common/Nodes/Generators/Noise/VLNoiseDSP.hpp"
#include "platform/soundpipe/sp_pinknoise.hpp"

namespace vlnoise {
// One sample of the module at the kernel's amplitude. Render thread.
inline float pinkSample(sp_data& sp, sp_pinknoise& module, float amplitude) noexcept {
    module.amp = amplitude;
    return platform::soundpipe::pinknoiseStep(sp, module);
}
} // namespace vlnoise

// The pink noise kernel: pink noise (-3 dB per octave) scaled by the amplitude, one value per frame on every channel.
class VLPinkNoiseDSP final
    : public VLNoiseDSP<sp_pinknoise, sp_pinknoise_create, sp_pinknoise_init, sp_pinknoise_destroy, vlnoise::pinkSample> {};

// A new pink noise kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createPinkNoiseDSP(int channelCount, double sampleRate);
