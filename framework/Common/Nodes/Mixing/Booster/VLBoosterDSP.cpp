/*
 * Applies the left and right gains to the stretch of audio being rendered, and routes ramp-type
 * writes to the ramps.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"

#include "platform/foundation/VectorMath.hpp"

#include <cstring>

void VLBoosterDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    // Only the ramp type is handled here; the base takes every other address.
    if (address != rampType) return VLNodeDSP::setParameter(address, value, immediate);
    // Both ramps get the same curve. The value is cut to a whole number, so 2.9 selects 2.
    for (VLParameterRamp& ramp : ramps()) ramp.rampType.store(static_cast<std::int32_t>(value), std::memory_order_relaxed);
}

void VLBoosterDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    if (!started()) return passThrough(s);
    // The gain is looked up again for each range that glide hands out, since a ramp may have moved
    // it in between.
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t c = 0; c < s.channels; ++c) {
            const float gain = value(c == 0 ? leftGain : rightGain);
            const float* src = s.in->channel(c) + from;
            float* dst = s.out->channel(c) + from;
            // At unity gain each product is its sample.
            if (gain != 1.0f) vDSP_vsmul(src, 1, &gain, dst, 1, to - from);
            else if (src != dst) std::memmove(dst, src, (to - from) * sizeof(float));
        }
    });
}

VLDSPBase* createBoosterDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLBoosterDSP>(channelCount, sampleRate);
}
