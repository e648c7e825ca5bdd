#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The per-frame parameter smoother of first-generation kernels: a countdown ramp
// from `rampStart` to `goal` shaped by `taper` (an exponent) and `skew` (the blend
// with the mirrored curve), skipping `offset` frames of each new ramp. Outside
// writes publish through an atomic change counter that `dezipperCheck` reads.
class ParameterRamper {
public:
    // Any thread.
    explicit ParameterRamper(float value);
    ~ParameterRamper();
    ParameterRamper(const ParameterRamper&) = delete;
    ParameterRamper& operator=(const ParameterRamper&) = delete;

    // Jumps to `value` without a ramp; the change counter is untouched. Any thread (not while rendering).
    void setImmediate(float value) noexcept;
    // Render set-up: the ramp rests at the requested value. Control thread, not rendering.
    void init() noexcept;
    // Render set-up: both counters to 0. Control thread, not rendering.
    void reset() noexcept;

    // Outside setters; each raises the change counter. Any thread.
    void setTaper(float taper) noexcept;
    void setSkew(float skew) noexcept; // limited to 0...1
    void setOffset(std::uint32_t offset) noexcept;
    void setUIValue(float value) noexcept;
    float getTaper() const noexcept;
    float getSkew() const noexcept;
    std::uint32_t getOffset() const noexcept;
    float getUIValue() const noexcept;

    // Acts on outside changes since the last check: jumps to the requested value and
    // starts a countdown of `rampDuration` frames. Render thread.
    void dezipperCheck(std::uint32_t rampDuration) noexcept;
    // Starts a ramp from the last requested value to `newGoal` over `duration` frames
    // (0: a jump). Render thread.
    void startRamp(float newGoal, std::uint32_t duration) noexcept;
    // The value at the current position, without stepping. Render thread.
    float get() const noexcept;
    // The value, then one frame on. Render thread.
    float getAndStep() noexcept;
    // The value, then `frames` frames on (a stretch of frames rendered at one value). Render thread.
    float getAndStep(std::uint32_t frames) noexcept;
    // Frames left to count down; at 0 `getAndStep` gives the goal and moves nothing. Render thread.
    std::uint32_t framesRemaining() const noexcept;

private:
    struct Data {
        std::atomic<float> uiValue;
        std::atomic<float> taper{1.0f};
        std::atomic<float> skew{0.0f};
        std::atomic<std::uint32_t> offset{0};
        float rampStart;
        float goal;
        std::uint32_t duration = 0;
        std::uint32_t samplesRemaining = 0;
        std::atomic<std::int32_t> changeCounter{0};
        std::int32_t updateCounter = 0;
        explicit Data(float v) : uiValue(v), rampStart(v), goal(v) {}
    };
    std::unique_ptr<Data> data;
};
