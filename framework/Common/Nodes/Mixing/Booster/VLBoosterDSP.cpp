#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"

void VLBoosterDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    if (address != rampType) return VLNodeDSP::setParameter(address, value, immediate);
    for (VLParameterRamp& ramp : ramps()) ramp.rampType.store(static_cast<std::int32_t>(value), std::memory_order_relaxed);
}

void VLBoosterDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started()) return passThrough(s);
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t c = 0; c < s.channels; ++c) {
            const float gain = value(c == 0 ? leftGain : rightGain);
            const float* src = s.in->channel(c);
            float* dst = s.out->channel(c);
            for (std::uint32_t f = from; f < to; ++f) dst[f] = src[f] * gain;
        }
    });
}

VLDSPBase* createBoosterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBoosterDSP>(channelCount, sampleRate);
}
