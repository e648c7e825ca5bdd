#pragma once

#include <cstdint>
#include <memory>

namespace VeloraCore {

// A fractional delay line with feedback: a circular buffer of the longest delay, read between
// two slots by linear interpolation before each write.
//
// Delays run from one sample to the buffer's capacity (truncate(rate x longest ms / 1000)
// samples); a shorter delay is held at one sample, so a delay of 0 echoes the previous input
// instead of the buffer's oldest sample. `init`, `clear` and `deinit` run on a control thread
// (or while not rendering); `setDelayMs` and `push` on the render thread.
class AdjustableDelayLine {
public:
    AdjustableDelayLine() = default;
    AdjustableDelayLine(const AdjustableDelayLine&) = delete;
    AdjustableDelayLine& operator=(const AdjustableDelayLine&) = delete;

    // A zeroed buffer for delays up to `maxDelayMs` at `sampleRate`; feedback 0, delay the longest.
    void init(double sampleRate, double maxDelayMs);
    // Zeroes the buffer.
    void clear() noexcept;
    // Releases the buffer; `push` then passes its input through.
    void deinit() noexcept;

    // The delay in milliseconds, limited to [0, longest] and then to [1 sample, capacity].
    void setDelayMs(double ms) noexcept {
        if (!(ms > 0.0)) ms = 0.0;
        if (ms > maxDelayMs) ms = maxDelayMs;
        setDelaySamples(sampleRate * ms / 1000.0);
    }

    // The delay in samples, limited to [1, capacity] (a value that is not a number counts as 1).
    void setDelaySamples(double samples) noexcept {
        if (!(samples > 1.0)) samples = 1.0;
        if (samples > capacity) samples = capacity;
        double position = static_cast<double>(writeIndex) - samples;
        if (position < 0.0) position += capacity;
        readPosition = position;
    }

    // The delayed sample for this step; writes input + feedback x output. Render thread.
    float push(float x) noexcept {
        if (!buffer) return x;
        const auto i = static_cast<std::int32_t>(readPosition);
        const auto frac = static_cast<float>(readPosition - i);
        const std::int32_t next = i + 1 == capacity ? 0 : i + 1;
        const float output = (1.0f - frac) * buffer[i] + frac * buffer[next];
        readPosition += 1.0;
        if (readPosition >= capacity) readPosition -= capacity;
        // A recirculating tail that has faded below 1e-30 is written as 0 (no denormals in silence).
        const float written = x + feedback * output;
        buffer[writeIndex] = written > -1e-30f && written < 1e-30f ? 0.0f : written;
        if (++writeIndex == capacity) writeIndex = 0;
        lastOutput = output;
        return output;
    }

    double sampleRate = 0.0;
    double maxDelayMs = 0.0;
    float feedback = 0.0f;
    std::unique_ptr<float[]> buffer;
    std::int32_t capacity = 0;
    std::int32_t writeIndex = 0;
    double readPosition = 0.0;
    float lastOutput = 0.0f;
};

} // namespace VeloraCore
