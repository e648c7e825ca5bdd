#pragma once

#include "framework/core/Synth/WaveStack.hpp"

#include <array>

namespace VeloraCore {

// The first sixteen harmonics of a note from one wave stack, each at its own level, as on a drawbar organ.
//
// `levels` points at the oscillator's own array after `init`; an owner may point it at levels shared by many
// oscillators, which are only read here. A harmonic at or above half the rate is skipped at that frequency in
// this oscillator alone. `init` runs on a control thread; the rest on the render thread, allocation-free.
class DrawbarsOscillator {
public:
    static constexpr int kHarmonicCount = 16;

    // Stores the rate and stack; phases, increments and own levels 0, multiplier 1. Control thread.
    void init(double rate, WaveStack* stack);
    // Tunes harmonic i + 1 to (i + 1) × `frequencyHz` and picks its level; phases are kept. Render thread.
    void setFrequency(float frequencyHz) noexcept;

    // One mono sample of every audible harmonic with a non-zero level; silent ones keep their phase. Render thread.
    float getSample() noexcept {
        float sum = 0.0f;
        for (int i = 0; i < kHarmonicCount; ++i) {
            const float amount = levels[i];
            if (amount == 0.0f || aboveHalfRate[i]) {
                continue;
            }
            sum += amount * waveStack->interp(level[i], phase[i]);
            phase[i] += phaseDeltaMultiplier * phaseIncrement[i];
            if (phase[i] >= 1.0f) {
                phase[i] -= 1.0f;
            }
        }
        return sum;
    }

    // Adds `getSample()` × `gain` to both sides; with gain 0 nothing happens and no phase moves. Render thread.
    void getSamples(float* left, float* right, float gain) noexcept {
        if (gain == 0.0f) {
            return;
        }
        const float s = getSample() * gain;
        *left += s;
        *right += s;
    }

    double sampleRate = 44100.0;
    WaveStack* waveStack = nullptr;                 // not owned
    std::array<int, kHarmonicCount> level{};
    std::array<float, kHarmonicCount> phase{};
    std::array<float, kHarmonicCount> phaseIncrement{}; // cycles per sample of harmonic i + 1
    std::array<bool, kHarmonicCount> aboveHalfRate{};   // skipped at the present frequency
    float* levels = nullptr;                        // level of each harmonic; own levels after `init`
    std::array<float, kHarmonicCount> ownLevels{};
    float phaseDeltaMultiplier = 1.0f;              // bend and vibrato; the owner writes it
};

} // namespace VeloraCore
