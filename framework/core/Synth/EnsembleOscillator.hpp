#pragma once

#include "framework/core/Synth/WaveStack.hpp"

#include <array>

namespace VeloraCore {

// Up to ten detuned copies of a wave stack's cycle, spread across the stereo field.
//
// The copies lie evenly in cents over ±`frequencySpread`/2 around the played frequency; each reads the stack
// level whose harmonics fit below half the rate (a copy at or above half the rate reads level 9, the last).
// `init` runs on a control thread; the rest on the render thread, allocation-free.
class EnsembleOscillator {
public:
    static constexpr int kMaxPhases = 10;

    // Stores the rate and stack; one copy, multiplier 1, random phases, gains 0.5. Control thread.
    void init(double rate, WaveStack* stack);
    // Copies played, clamped to 0 … 10. Render thread.
    void setPhases(int count) noexcept;
    // Pan positions from −spread to +spread (clamped to 0 … 1) with gains that sum to 1. Render thread.
    void setPanSpread(float spread) noexcept;
    // Tunes the copies around `frequencyHz` and picks their levels. Render thread.
    void setFrequency(float frequencyHz) noexcept;

    // Adds one stereo sample of every copy, scaled by `gain`, and advances the phases. Render thread.
    void getSamples(float* left, float* right, float gain) noexcept {
        float leftSum = 0.0f;
        float rightSum = 0.0f;
        for (int i = 0; i < phaseCount; ++i) {
            const float s = waveStack->interp(level[i], phase[i]);
            phase[i] += phaseDeltaMultiplier * phaseIncrement[i];
            if (phase[i] >= 1.0f) {
                phase[i] -= 1.0f;
            }
            leftSum += leftGain[i] * gain * s;
            rightSum += rightGain[i] * gain * s;
        }
        *left += leftSum;
        *right += rightSum;
    }

    double sampleRate = 44100.0;
    WaveStack* waveStack = nullptr;     // not owned
    int phaseCount = 1;
    float frequencySpread = 0.0f;       // cents between the lowest and the highest copy; the owner writes it
    std::array<int, kMaxPhases> level{};
    std::array<float, kMaxPhases> phase{};
    std::array<float, kMaxPhases> phaseIncrement{}; // cycles per sample
    std::array<float, kMaxPhases> leftGain{};
    std::array<float, kMaxPhases> rightGain{};
    float phaseDeltaMultiplier = 1.0f;  // bend and vibrato of every copy; the owner writes it
};

} // namespace VeloraCore
