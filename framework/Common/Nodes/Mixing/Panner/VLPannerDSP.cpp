#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"

#include <algorithm>
#include <cstring>

VLPannerDSP::~VLPannerDSP() { sp_panst_destroy(&panst_); }

void VLPannerDSP::init(int channels, double rate) noexcept
{
    VLSoundpipeDSPBase::init(channels, rate);
    if (panst_ == nullptr) sp_panst_create(&panst_);
    if (panst_ != nullptr) {
        sp_panst_init(sp, panst_);
        panst_->pan = 0.0f;
    }
}

void VLPannerDSP::deinit() noexcept { sp_panst_destroy(&panst_); }

void VLPannerDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept
{
    switch (address) {
    case pan: panRamp_.setTarget(value, immediate); break;
    case rampDuration: panRamp_.setDurationSeconds(value, sampleRate); break;
    default: break;
    }
}

float VLPannerDSP::getParameter(AUParameterAddress address) noexcept
{
    switch (address) {
    case pan: return panRamp_.target;
    case rampDuration: return panRamp_.durationSeconds(sampleRate);
    default: return 0.0f;
    }
}

void VLPannerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    const AudioBufferList* const in = inBufferListPtr;
    const AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    const std::int64_t segmentStart = now - static_cast<std::int64_t>(bufferOffset);
    const std::uint32_t end = bufferOffset + frameCount;
    const bool started = isStarted.load(std::memory_order_relaxed);
    // Only a pair can be panned; one channel, or no module, passes through.
    const bool panning = started && channels >= 2 && panst_ != nullptr;

    if (!panning) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* src = in->channel(c) + bufferOffset;
            float* dst = out->channel(c) + bufferOffset;
            if (src != dst) std::memmove(dst, src, frameCount * sizeof(float));
        }
        // The ramp keeps moving while the kernel passes through.
        for (std::uint32_t f = (bufferOffset + 7u) & ~7u; f < end; f += 8) panRamp_.stepToSample(segmentStart + f);
        return;
    }

    const float* inLeft = in->channel(0);
    const float* inRight = in->channel(1);
    float* outLeft = out->channel(0);
    float* outRight = out->channel(1);
    for (std::uint32_t f = bufferOffset; f < end; ++f) {
        if ((f & 7u) == 0) panst_->pan = panRamp_.stepToSample(segmentStart + f);
        sp_panst_compute(sp, panst_, inLeft + f, inRight + f, outLeft + f, outRight + f);
    }
}

VLDSPBase* createPannerDSP(int channelCount, double sampleRate)
{
    auto* dsp = new VLPannerDSP();
    dsp->init(channelCount, sampleRate);
    return dsp;
}
