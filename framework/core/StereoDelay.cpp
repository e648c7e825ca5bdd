#include "framework/core/StereoDelay.hpp"

namespace VeloraCore {

void StereoDelay::init(double sampleRate, double maxDelayMs) {
    left_.init(sampleRate, maxDelayMs);
    right_.init(sampleRate, maxDelayMs);
    applyFeedback();
}

void StereoDelay::deinit() noexcept {
    left_.deinit();
    right_.deinit();
}

void StereoDelay::clear() noexcept {
    left_.clear();
    right_.clear();
}

void StereoDelay::setPingPongMode(bool on) noexcept {
    pingPong_ = on;
    applyFeedback();
}

void StereoDelay::setFeedback(float feedback) noexcept {
    feedback_ = feedback;
    applyFeedback();
}

void StereoDelay::applyFeedback() noexcept {
    const float own = pingPong_ ? 0.0f : feedback_;
    left_.feedback = own;
    right_.feedback = own;
}

void StereoDelay::render(int frameCount, const float* const in[2], float* const out[2]) noexcept {
    const float mix = mix_;
    if (pingPong_) {
        for (int i = 0; i < frameCount; ++i) {
            const float x0 = in[0][i];
            const float x1 = in[1][i];
            const float a = left_.push((x0 + x1) * 0.5f + feedback_ * right_.lastOutput);
            const float b = right_.push(a);
            out[0][i] = (1.0f - mix) * a + mix * x0;
            out[1][i] = (1.0f - mix) * b + mix * x1;
        }
        return;
    }
    for (int i = 0; i < frameCount; ++i) {
        const float x0 = in[0][i];
        const float x1 = in[1][i];
        out[0][i] = (1.0f - mix) * left_.push(x0) + mix * x0;
        out[1][i] = (1.0f - mix) * right_.push(x1) + mix * x1;
    }
}

} // namespace VeloraCore
