#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"

void VLStereoFieldLimiterDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    // An output without memory is pointed at the input (processing in place).
    for (std::uint32_t c = 0; c < s.channels; ++c)
        if (s.out->mBuffers[c].mData == nullptr) s.out->mBuffers[c] = s.in->mBuffers[c];
    const bool limiting = started() && s.channels >= 2;
    // Pass-through channels: all of them when stopped or mono, else those past the pair.
    passThrough(s, limiting ? 2u : 0u);
    if (!limiting) {
        if ((bufferOffset & 7u) == 0) stepRamps(now);
        return;
    }
    const float* inLeft = s.in->channel(0);
    const float* inRight = s.in->channel(1);
    float* outLeft = s.out->channel(0);
    float* outRight = s.out->channel(1);
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        const float a = value(amount);
        for (std::uint32_t f = from; f < to; ++f) limitFrame(a, inLeft[f], inRight[f], outLeft[f], outRight[f]);
    });
}

VLDSPBase* createStereoFieldLimiterDSP(int channelCount, double sampleRate)
{
    return makeNodeDSP<VLStereoFieldLimiterDSP>(channelCount, sampleRate);
}
