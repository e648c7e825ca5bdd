#pragma once

#include "framework/Common/Nodes/Generators/Noise/VLNoiseDSP.hpp"
#include "platform/soundpipe/sp_noise.hpp"

namespace vlnoise {
// One sample of the module at the kernel's amplitude. Render thread.
inline float whiteSample(sp_data& sp, sp_noise& module, float amplitude) noexcept {
    module.amp = amplitude;
    return platform::soundpipe::noiseStep(sp, module);
}
} // namespace vlnoise

// The white noise kernel: white noise, uniform in [-amplitude, amplitude), one value per frame on every channel.
class VLWhiteNoiseDSP final
    : public VLNoiseDSP<sp_noise, sp_noise_create, sp_noise_init, sp_noise_destroy, vlnoise::whiteSample> {};

// A new white noise kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createWhiteNoiseDSP(int channelCount, double sampleRate);
