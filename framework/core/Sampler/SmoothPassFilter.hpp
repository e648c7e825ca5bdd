#pragma once

#include "framework/core/Sampler/FunctionTable.hpp"

namespace VeloraCore {

// The resonant two-pole low-pass of `LowPassFilter2` with coefficient smoothing: new settings glide in
// through a one-pole smoother at 15 Hz instead of switching at once.
//
// Parameters: cutoff in Hz (at least 12), resonance as a damping value 0 … 20. `init` and
// `updateSampleRate` run on a control thread or the render thread when a voice starts; the rest on the
// render thread.
class SmoothPassFilter {
public:
    static constexpr double kMinimumCutoffHz = 12.0;
    static constexpr double kMaximumResonance = 20.0;

    // Creates the shared sine table on first use, then `init(44100)`. Control thread.
    SmoothPassFilter();

    // Stores the rate, clears the state and settles at 20000 Hz with resonance 0.1. Control thread.
    void init(double rate);
    // New rate; keeps the settings and the state, recomputes the targets. Render thread.
    void updateSampleRate(double rate) noexcept;
    // Clamps and stores cutoff and resonance and recomputes the target coefficients only. Render thread.
    void setParameters(double newCutoffHz, double newResonance) noexcept;
    // The coefficient formula with resonance clamped to 0 … 20. Render thread.
    void calculateCoefficients(double cutoff, double res, double& c0, double& c1, double& c2, double& d1,
                               double& d2) const noexcept;

    // Moves the coefficients one step toward their targets, then one sample through the biquad. Render thread.
    float processSample(float x) noexcept {
        const double k = smoothingCoefficient;
        a0 += (targetA0 - a0) * k;
        a1 += (targetA1 - a1) * k;
        a2 += (targetA2 - a2) * k;
        b1 += (targetB1 - b1) * k;
        b2 += (targetB2 - b2) * k;
        const double y = (a0 * x + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }

    // Zeroes state values too small to hear. Render thread.
    void flushDenormals() noexcept;

    // The sine table shared with `LowPassFilter2` (2048 entries, amplitude 1). Any thread after the first
    // construction.
    static const FunctionTable& sineTable();

    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;                          // current coefficients
    double targetA0 = 0, targetA1 = 0, targetA2 = 0, targetB1 = 0, targetB2 = 0; // from the last settings
    double smoothingCoefficient = 0; // per-sample fraction toward the targets
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double sampleRate = 44100;
    double cutoffHz = 20000;
    double resonance = 0.1;

private:
    void clampAndStore(double newCutoffHz, double newResonance) noexcept;
};

} // namespace VeloraCore
