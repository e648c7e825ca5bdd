/*
 * Sweeps two delay lines from one table oscillator and mixes their output with the direct signal.
 * `init` picks the window and table shape by type and sizes the lines for the longest delay, so it
 * must run before `Render` can delay anything. `Render` fixes depth and mix for the whole call,
 * then moves the sweep once per frame.
 */
#include "framework/core/VLModulatedDelay.hpp"

#include <algorithm>
#include <cmath>

void VLModulatedDelay::init(int /*channelCount*/, double sampleRate) {
    minDelayMs_ = 3.518f;
    maxDelayMs_ = 24.0f;
    // The table must exist before a shape is written to it below.
    oscillator_.init(sampleRate, modFrequencyHz_, 256);
    if (type_ == VLModulatedDelayType::flanger) {
        minDelayMs_ = 0.01f;
        maxDelayMs_ = 10.0f;
        oscillator_.table.triangle(1.0f);
    } else {
        oscillator_.table.sinusoid(1.0f);
    }
    // Chorus gets middle 13.759 and half range 10.241 ms, flanger 5.005 and 4.995 ms.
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
    const VeloraCore::FunctionTable& table = oscillator_.table;
    const bool stereo = channelCount >= 2;
    if (table.size <= 0) {
        // Before `init`: the lines have no buffers and pass the input.
        std::copy_n(in[0], frameCount, out[0]);
        if (stereo) std::copy_n(in[1], frameCount, out[1]);
        return;
    }
    // Delays in samples: flanger minimum + sweep x (value + 1), chorus middle + sweep x value.
    const double samplesPerMs = left_.sampleRate / 1000.0;
    const float sweep = halfRangeMs_ * modDepth_;
    const bool flanger = type_ == VLModulatedDelayType::flanger;
    // At depth 0 the flanger rests at its 0.01 ms minimum, the chorus at its 13.759 ms middle.
    const auto base = static_cast<float>((flanger ? minDelayMs_ + sweep : midDelayMs_) * samplesPerMs);
    const auto depth = static_cast<float>(sweep * samplesPerMs);
    const auto highest = static_cast<float>(maxDelayMs_ * samplesPerMs);
    const float mix = mix_;
    const float* values = table.values.get();
    const auto size = static_cast<float>(table.size);
    const std::int32_t last = table.size - 1;
    // The table read of FunctionTable::readCyclic for a phase already in [0, 1).
    const auto read = [&](float phase) noexcept {
        const float position = phase * size;
        auto i = static_cast<std::int32_t>(position);
        // Should rounding bring position up to size, the index stays on the last entry and frac
        // becomes 1, which yields entry 0, the correct wrap.
        if (i > last) i = last;
        const float frac = position - static_cast<float>(i);
        const float a = values[i];
        return a + frac * (values[i == last ? 0 : i + 1] - a);
    };
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        const float phase = oscillator_.phase;
        // One subtraction is enough because phase is below 1: 0.9 becomes 1.15, then 0.15.
        float rightPhase = phase + 0.25f;
        if (rightPhase >= 1.0f) rightPhase -= 1.0f;
        const float leftDelay = base + depth * read(phase);
        // Both phases were taken before this step, so left and right use the same instant.
        oscillator_.advance();
        // The cap keeps the delay within the length given to the lines in `init`.
        left_.setDelaySamples(std::min(leftDelay, highest));
        const float x0 = in[0][f];
        out[0][f] = (1.0f - mix) * x0 + mix * left_.push(x0);
        if (stereo) {
            right_.setDelaySamples(std::min(base + depth * read(rightPhase), highest));
            const float x1 = in[1][f];
            out[1][f] = (1.0f - mix) * x1 + mix * right_.push(x1);
        }
    }
}
