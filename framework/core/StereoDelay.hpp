#pragma once

#include "framework/core/AdjustableDelayLine.hpp"

namespace VeloraCore {

// A two-line delay with feedback, a mix and a ping-pong mode: the left line carries channel 0
// and the right line channel 1.
//
// Normal mode: each line feeds its own output back, scaled by the feedback. Ping-pong mode:
// the mean of both inputs plus feedback x the right line's previous output enters the left
// line, whose output enters the right line; the lines' own feedback is 0. The first echo of a
// sound comes out on the left after the delay time and on the right after twice that.
// Output = (1 - mix) x delayed + mix x input: a mix of 1 is the input alone, 0 the echoes alone.
// `init`, `deinit` and `clear` run while not rendering (or on the render thread); the setters
// and `render` on the render thread.
class StereoDelay {
public:
    // Both lines for delays up to `maxDelayMs` at `sampleRate`, zeroed.
    void init(double sampleRate, double maxDelayMs);
    void deinit() noexcept;
    // Zeroes both lines.
    void clear() noexcept;

    void setPingPongMode(bool on) noexcept;
    void setFeedback(float feedback) noexcept;
    void setDelayMs(double ms) noexcept {
        left_.setDelayMs(ms);
        right_.setDelayMs(ms);
    }
    void setDryWetMix(float mix) noexcept { mix_ = mix; }

    bool pingPongMode() const noexcept { return pingPong_; }

    // Renders `frameCount` frames of both channels; outputs may share memory with the inputs.
    void render(int frameCount, const float* const in[2], float* const out[2]) noexcept;

private:
    void applyFeedback() noexcept;
    template <bool PingPong>
    void renderRuns(int frameCount, const float* const in[2], float* const out[2]) noexcept;

    float feedback_ = 0.0f;
    float mix_ = 0.5f;
    bool pingPong_ = false;
    AdjustableDelayLine left_;
    AdjustableDelayLine right_;
};

} // namespace VeloraCore
