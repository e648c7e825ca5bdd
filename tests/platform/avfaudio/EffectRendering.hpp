/*
 * Shared signal generators and a block renderer for the effect tests. A test makes a signal,
 * prepares a processor, renders the signal through it with fixed values, and then examines channel
 * 0, often by finding its loudest sample. The caller must prepare the processor first, for the
 * same channel count and for blocks of at least 256 frames.
 */
#pragma once

#include "platform/avfaudio/BuiltInEffectDSP.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace effecttest {

constexpr double kRate = 44100.0;

// Renders equal signals on every channel through a prepared processor in 256-frame blocks
// with fixed values; returns channel 0.
inline std::vector<float> renderThrough(platform::BuiltInEffectDSP& dsp, std::vector<float> values,
                                        const std::vector<float>& signal, int channels = 2) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels), std::vector<float>(signal.size()));
    for (std::size_t at = 0; at < signal.size(); at += 256) {
        // The last block may be short: 1000 frames go through as 256, 256, 256 and 232.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(256, signal.size() - at));
        std::vector<const float*> in(static_cast<std::size_t>(channels), signal.data() + at);
        std::vector<float*> o;
        for (auto& channel : out) o.push_back(channel.data() + at);
        dsp.process(values, in.data(), o.data(), n);
    }
    return out[0];
}

inline std::vector<float> sine(double hz, std::size_t frames, float amplitude = 0.5f, double rate = kRate) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return x;
}

// `at` must be below `frames`, as the write isn't checked.
inline std::vector<float> impulse(std::size_t frames, std::size_t at = 0) {
    std::vector<float> x(frames, 0.0f);
    x[at] = 1.0f;
    return x;
}

// The index of the largest magnitude from `from` on.
inline std::size_t loudest(const std::vector<float>& x, std::size_t from = 0) {
    // Equal magnitudes keep the earliest index. If `from` is at or past the end, it comes back
    // unchanged and isn't a valid index.
    std::size_t best = from;
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

} // namespace effecttest
