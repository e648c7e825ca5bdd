/*
 * Smooths the loudest channel's magnitude into an envelope, converts it to decibels, and derives
 * from it one gain per frame for the whole set of channels. The envelope is the only signal state
 * carried from one render call to the next; parameters are read once per call and the meters
 * written back at its end. Call prepare first, as it sets the channel count and rate that process
 * uses.
 */
#include "platform/avfaudio/DynamicsProcessorDSP.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kFloorDb = -120.0f;

float toDb(float level) noexcept { return level > 1.0e-6f ? 20.0f * std::log10(level) : kFloorDb; }

} // namespace

void DynamicsProcessorDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? static_cast<float>(sampleRate) : 44100.0f;
    reset();
}

void DynamicsProcessorDSP::reset() noexcept { envelope_ = 0.0f; }

void DynamicsProcessorDSP::process(std::span<float> v, const float* const* input, float* const* output,
                                   std::uint32_t frames) noexcept {
    const float t = v[threshold], h = v[headRoom], e = v[expansionThreshold];
    const float ratio = v[expansionRatio];
    const float attack = 1.0f - std::exp(-1.0f / (v[attackTime] * sampleRate_));
    const float release = 1.0f - std::exp(-1.0f / (v[releaseTime] * sampleRate_));
    const float master = v[masterGain];
    // Starting from the held envelope lets a call with zero frames still report a level.
    float levelDb = toDb(envelope_), changeDb = 0.0f;

    for (std::uint32_t f = 0; f < frames; ++f) {
        float peak = 0.0f;
        for (int c = 0; c < channels_; ++c) peak = std::max(peak, std::fabs(input[c][f]));
        envelope_ += (peak - envelope_) * (peak > envelope_ ? attack : release);
        if (envelope_ < 1.0e-12f) envelope_ = 0.0f; // no denormal tail after the input stops

        levelDb = toDb(envelope_);
        // At threshold -20 and head room 5, a level of -10 gives -20 + 5·tanh(2), about -15.2, a
        // change of -5.2 dB.
        float outDb = levelDb > t ? t + h * std::tanh((levelDb - t) / h) : levelDb;
        if (levelDb < e) outDb -= (e - levelDb) * (ratio - 1.0f);
        changeDb = outDb - levelDb;
        const float gain = std::pow(10.0f, (changeDb + master) * 0.05f);
        for (int c = 0; c < channels_; ++c) output[c][f] = input[c][f] * gain;
    }
    v[compressionAmount] = changeDb;
    v[inputAmplitude] = levelDb;
    v[outputAmplitude] = std::max(levelDb + changeDb + master, kFloorDb);
}

} // namespace platform
