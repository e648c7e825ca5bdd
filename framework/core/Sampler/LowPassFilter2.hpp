#pragma once

#include "framework/core/Sampler/FunctionTable.hpp"

#include <cmath>

namespace VeloraCore {

// A resonant two-pole low-pass biquad whose coefficients are recomputed from cutoff and resonance.
//
// Parameters: cutoff in Hz (at least 12, at most 0.495 of the sample rate), resonance as a damping value
// 0.1 … 10 (1 is mild, smaller values resonate more; callers pass 10^(−dB/20)). The sine and cosine of the
// cutoff come from a 2048-entry table shared by every instance, so a coefficient update costs one power
// function and no trigonometric call. `init` runs on a control thread; the rest on the render thread.
class LowPassFilter2 {
public:
    // Smallest resonance: the single-precision value of 0.1, widened.
    static constexpr double kMinimumResonance = static_cast<double>(0.1f);
    static constexpr double kMaximumResonance = 10.0;
    static constexpr double kMinimumCutoffHz = 12.0;

    // Creates the shared sine table on first use. Control thread.
    LowPassFilter2();

    // Stores the rate and clears the state. Control thread.
    void init(double rate);
    // Clamps and stores cutoff and resonance, then recomputes the coefficients. Render thread.
    void setParameters(double newCutoffHz, double newResonance) noexcept;

    // One sample through the biquad. Render thread.
    float processSample(float x) noexcept {
        // The feedback term of the previous output comes last, so only one multiply-add waits for it.
        const double y = (a0 * x + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }

    // Takes over the coefficients and settings of a filter set up with the same parameters. Render thread.
    void copyParameters(const LowPassFilter2& other) noexcept {
        a0 = other.a0;
        a1 = other.a1;
        a2 = other.a2;
        b1 = other.b1;
        b2 = other.b2;
        sampleRate = other.sampleRate;
        lastCutoffHz = other.lastCutoffHz;
        lastResonance = other.lastResonance;
        cutoffHz = other.cutoffHz;
        resonance = other.resonance;
        poweredResonance_ = other.poweredResonance_;
        coefficientRate_ = other.coefficientRate_;
        resonancePower_ = other.resonancePower_;
    }

    // Zeroes state values too small to hear, so a decaying tail never reaches denormal numbers. Render thread.
    void flushDenormals() noexcept {
        x1 = flushed(x1);
        x2 = flushed(x2);
        y1 = flushed(y1);
        y2 = flushed(y2);
    }

    // The coefficient formula shared with `SmoothPassFilter`; resonance arrives clamped. Any thread.
    // `resonancePower` is resonance^1.91.
    static void computeCoefficients(const FunctionTable& sine, double sampleRate, double cutoffHz,
                                    double resonancePower, double& a0, double& a1, double& a2, double& b1,
                                    double& b2) noexcept;

    // The shared sine table of this class (2048 entries, amplitude 1). Any thread after the first construction.
    static const FunctionTable& sineTable();

    double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0; // feed-forward a, feedback b
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;         // previous two inputs and outputs
    double sampleRate = 44100;                     // Hz
    double lastCutoffHz = -1;                      // cutoff of the last computation; -1 none yet
    double lastResonance = -1;                     // resonance of the last computation; -1 none yet
    double cutoffHz = 0;                           // clamped cutoff last set
    double resonance = 0;                          // clamped resonance last set

private:
    static double flushed(double v) noexcept { return std::fabs(v) < 1e-20 ? 0.0 : v; }

    double poweredResonance_ = -1; // resonance whose power is cached
    double resonancePower_ = 0;    // poweredResonance_^1.91
    double coefficientRate_ = 0;   // sample rate of the last computation
};

} // namespace VeloraCore
