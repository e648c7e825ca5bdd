#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"

#include <algorithm>
#include <cstring>

void VLStereoFieldLimiterDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept
{
    switch (address) {
    case amount: amountRamp_.setTarget(value, immediate); break;
    case rampDuration: amountRamp_.setDurationSeconds(value, sampleRate); break;
    default: break;
    }
}

float VLStereoFieldLimiterDSP::getParameter(AUParameterAddress address) noexcept
{
    switch (address) {
    case amount: return amountRamp_.target;
    case rampDuration: return amountRamp_.durationSeconds(sampleRate);
    default: return 0.0f;
    }
}

void VLStereoFieldLimiterDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    const std::uint32_t end = bufferOffset + frameCount;
    const bool limiting = isStarted.load(std::memory_order_relaxed) && channels >= 2;

    // An output without memory is pointed at the input (processing in place).
    for (std::uint32_t c = 0; c < channels; ++c)
        if (out->mBuffers[c].mData == nullptr) out->mBuffers[c] = in->mBuffers[c];
    // Pass-through channels: all of them when stopped or mono, else those past the pair.
    for (std::uint32_t c = limiting ? 2u : 0u; c < channels; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        if (src != dst) std::memmove(dst, src, frameCount * sizeof(float));
    }
    if (!limiting) {
        if ((bufferOffset & 7u) == 0) amountRamp_.stepToSample(now);
        return;
    }

    const std::int64_t segmentStart = now - static_cast<std::int64_t>(bufferOffset);
    const float* inLeft = in->channel(0);
    const float* inRight = in->channel(1);
    float* outLeft = out->channel(0);
    float* outRight = out->channel(1);
    for (std::uint32_t f = bufferOffset; f < end; ++f) {
        if ((f & 7u) == 0) amountRamp_.stepToSample(segmentStart + f);
        limitFrame(amountRamp_.value, inLeft[f], inRight[f], outLeft[f], outRight[f]);
    }
}

VLDSPBase* createStereoFieldLimiterDSP(int channelCount, double sampleRate)
{
    auto* dsp = new VLStereoFieldLimiterDSP();
    dsp->channelCount = channelCount;
    dsp->sampleRate = sampleRate;
    return dsp;
}
