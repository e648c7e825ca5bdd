#include "framework/core/VLModulatedDelay.hpp"

void VLModulatedDelay::init(int /*channelCount*/, double sampleRate) {
    minDelayMs_ = 3.518f;
    maxDelayMs_ = 24.0f;
    oscillator_.init(sampleRate, modFrequencyHz_, 256);
    if (type_ == VLModulatedDelayType::flanger) {
        minDelayMs_ = 0.01f;
        maxDelayMs_ = 10.0f;
        oscillator_.table.triangle(1.0f);
    } else {
        oscillator_.table.sinusoid(1.0f);
    }
    midDelayMs_ = (maxDelayMs_ + minDelayMs_) / 2.0f;
    halfRangeMs_ = (maxDelayMs_ - minDelayMs_) / 2.0f;
    for (VeloraCore::AdjustableDelayLine* line : {&left_, &right_}) {
        line->init(sampleRate, maxDelayMs_);
        line->setDelayMs(minDelayMs_);
    }
}

void VLModulatedDelay::deinit() noexcept {
    left_.deinit();
    right_.deinit();
    oscillator_.deinit();
}

void VLModulatedDelay::Render(std::uint32_t channelCount, std::uint32_t frameCount, const float* const in[2],
                              float* const out[2]) noexcept {
    const bool stereo = channelCount >= 2;
    const float sweep = halfRangeMs_ * modDepth_;
    const bool flanger = type_ == VLModulatedDelayType::flanger;
    const float base = flanger ? minDelayMs_ + sweep : midDelayMs_;
    const float mix = mix_;
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        const float phase = oscillator_.phase;
        float rightPhase = phase + 0.25f;
        if (rightPhase >= 1.0f) rightPhase -= 1.0f;
        const float leftValue = oscillator_.table.readCyclic(phase);
        const float rightValue = oscillator_.table.readCyclic(rightPhase);
        oscillator_.advance();
        // Flanger: minimum + sweep x (value + 1); chorus: middle + sweep x value.
        left_.setDelayMs(base + sweep * leftValue);
        const float x0 = in[0][f];
        out[0][f] = (1.0f - mix) * x0 + mix * left_.push(x0);
        if (stereo) {
            right_.setDelayMs(base + sweep * rightValue);
            const float x1 = in[1][f];
            out[1][f] = (1.0f - mix) * x1 + mix * right_.push(x1);
        }
    }
}
