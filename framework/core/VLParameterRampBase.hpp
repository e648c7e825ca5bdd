#pragma once

#include <atomic>
#include <cstdint>

// A parameter glide stepped by the kernel every 8 frames: `setParameter` writes
// `newTarget` from any thread; the render thread's `stepToSample` notices the
// change, restarts the glide from the current value and moves `value` toward
// `target` over `durationSamples` frames along the curve of the subclass.
//
// `newTarget` and `durationSamples` cross threads and are atomics (relaxed: each is
// one self-contained value); the other fields belong to the render thread once the
// kernel renders.
class VLParameterRampBase {
public:
    VLParameterRampBase() = default;
    VLParameterRampBase(float initialValue, std::int64_t durationFrames) noexcept
        : newTarget(initialValue), target(initialValue), value(initialValue), startValue(initialValue),
          durationSamples(durationFrames) {}
    VLParameterRampBase(const VLParameterRampBase&) = delete;
    VLParameterRampBase& operator=(const VLParameterRampBase&) = delete;
    virtual ~VLParameterRampBase() = default;

    // Sets `value` for sample time `t` of the glide in progress. Render thread.
    virtual void computeValueAt(std::int64_t t) noexcept = 0;

    // Advances the glide to sample time `t` and returns its value. Render thread.
    float stepToSample(std::int64_t t) noexcept {
        const float requested = newTarget.load(std::memory_order_relaxed);
        if (!(requested == target)) { // a NaN request counts as a change
            target = requested;
            startSample = t;
            startValue = value;
        }
        if (value == target) return value;
        const std::int64_t elapsed = t - startSample;
        if (elapsed >= durationSamples.load(std::memory_order_relaxed) || elapsed < 0) {
            value = target;
            startSample = 0;
            return target;
        }
        computeValueAt(t);
        return value;
    }

    // Whether the glide rests at its target with no new request waiting. Render thread.
    bool rests() const noexcept {
        return value == target && newTarget.load(std::memory_order_relaxed) == target;
    }

    // The ramped-parameter rule: `immediate` also jumps the glide to `v`. Any thread
    // (immediate only while the kernel is not rendering).
    void setTarget(float v, bool immediate) noexcept {
        if (immediate) {
            target = v;
            value = v;
            startValue = v;
        }
        newTarget.store(v, std::memory_order_relaxed);
    }

    // Sets `durationSamples` from seconds at `sampleRate`, counted at the whole-number rate. Any thread.
    void setDurationSeconds(float seconds, double sampleRate) noexcept {
        const auto wholeRate = static_cast<std::int64_t>(sampleRate);
        durationSamples.store(static_cast<std::int64_t>(static_cast<float>(wholeRate) * seconds),
                              std::memory_order_relaxed);
    }

    // `durationSamples` read back in seconds at `sampleRate`; 0 when the whole-number rate is 0. Any thread.
    float durationSeconds(double sampleRate) const noexcept {
        const auto wholeRate = static_cast<std::int64_t>(sampleRate);
        if (wholeRate == 0) return 0.0f;
        return static_cast<float>(static_cast<double>(durationSamples.load(std::memory_order_relaxed)) /
                                  static_cast<double>(wholeRate));
    }

    std::atomic<float> newTarget{0.0f};
    float target = 0.0f;
    float value = 0.0f;
    float startValue = 0.0f;
    std::atomic<std::int64_t> durationSamples{10000};
    std::int64_t startSample = 0;
};
