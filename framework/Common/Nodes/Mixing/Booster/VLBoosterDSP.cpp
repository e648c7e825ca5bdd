#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"

#include <algorithm>
#include <cstring>

namespace {

bool isResting(const VLParameterRamp& ramp) noexcept {
    return ramp.value == ramp.target && ramp.newTarget.load(std::memory_order_relaxed) == ramp.target;
}

} // namespace

VLBoosterDSP::VLBoosterDSP() : ramps_(std::make_unique<Ramps>()) {}

VLBoosterDSP::~VLBoosterDSP() = default;

void VLBoosterDSP::start() noexcept { VLDSPBase::start(); }

void VLBoosterDSP::stop() noexcept { VLDSPBase::stop(); }

void VLBoosterDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    switch (address) {
    case leftGain: ramps_->leftGainRamp.setTarget(value, immediate); break;
    case rightGain: ramps_->rightGainRamp.setTarget(value, immediate); break;
    case rampDuration:
        ramps_->leftGainRamp.setDurationSeconds(value, sampleRate);
        ramps_->rightGainRamp.setDurationSeconds(value, sampleRate);
        break;
    case rampType:
        ramps_->leftGainRamp.rampType.store(static_cast<std::int32_t>(value), std::memory_order_relaxed);
        ramps_->rightGainRamp.rampType.store(static_cast<std::int32_t>(value), std::memory_order_relaxed);
        break;
    default: break;
    }
}

float VLBoosterDSP::getParameter(AUParameterAddress address) noexcept {
    switch (address) {
    case leftGain: return ramps_->leftGainRamp.target;
    case rightGain: return ramps_->rightGainRamp.target;
    case rampDuration: return ramps_->leftGainRamp.durationSeconds(sampleRate);
    default: return 0.0f;
    }
}

void VLBoosterDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const AudioBufferList* const in = inBufferListPtr;
    const AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    VLParameterRamp& left = ramps_->leftGainRamp;
    VLParameterRamp& right = ramps_->rightGainRamp;

    if (!isStarted.load(std::memory_order_relaxed)) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* src = in->channel(c) + bufferOffset;
            float* dst = out->channel(c) + bufferOffset;
            if (src != dst) std::memmove(dst, src, frameCount * sizeof(float));
        }
        return;
    }

    // Runs of frames between ramp steps share one pair of gains. The sample time of frame f
    // is `now` (the time of the segment's first frame) plus its distance into the segment.
    // Once both ramps rest at their targets the rest of the segment shares one run: a new
    // request can only come from another thread, and is taken at the next segment's first step.
    const std::int64_t segmentStart = now - static_cast<std::int64_t>(bufferOffset);
    std::uint32_t f = bufferOffset;
    const std::uint32_t end = bufferOffset + frameCount;
    while (f < end) {
        std::uint32_t runEnd = std::min(end, (f | 7u) + 1u);
        if ((f & 7u) == 0) {
            left.stepToSample(segmentStart + f);
            right.stepToSample(segmentStart + f);
            if (isResting(left) && isResting(right)) runEnd = end;
        }
        const float leftValue = left.value;
        const float rightValue = right.value;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float gain = c == 0 ? leftValue : rightValue;
            const float* src = in->channel(c);
            float* dst = out->channel(c);
            for (std::uint32_t i = f; i < runEnd; ++i) dst[i] = src[i] * gain;
        }
        f = runEnd;
    }
}

VLDSPBase* createBoosterDSP(int channelCount, double sampleRate) {
    auto* dsp = new VLBoosterDSP();
    dsp->init(channelCount, sampleRate);
    return dsp;
}
