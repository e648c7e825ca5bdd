#pragma once

#include "framework/Common/Nodes/Generators/Noise/VLNoiseDSP.hpp"
#include "platform/soundpipe/sp_brown.hpp"

namespace vlnoise {
// One sample of the module at the kernel's amplitude. Render thread.
inline float brownianSample(sp_data& sp, sp_brown& module, float amplitude) noexcept {
    return amplitude * platform::soundpipe::brownStep(sp, module);
}
} // namespace vlnoise

// The brownian noise kernel: Brownian noise (-6 dB per octave, within [-1, 1]) times the amplitude, one value per frame on every channel.
class VLBrownianNoiseDSP final
    : public VLNoiseDSP<sp_brown, sp_brown_create, sp_brown_init, sp_brown_destroy, vlnoise::brownianSample> {};

// A new brownian noise kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createBrownianNoiseDSP(int channelCount, double sampleRate);
