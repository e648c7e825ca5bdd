#pragma once

namespace VeloraCore {

// One two-pole resonant low-pass section in double precision, its coefficients taken from the shared
// 2048-entry sine table of `LowPassFilter2`.
//
// Parameters: cutoff in Hz (at least 12; the coefficients treat anything at or above 0.495 of the rate as
// 0.495), resonance as a damping value 0.1 … 10 (the inverse of the quality factor; smaller values resonate
// more). Settings equal to the last ones skip the coefficient work. The output is rounded to single precision
// and fed back rounded. `init` runs on a control thread; the rest on the render thread.
class ResonantLowPassFilter {
public:
    // Creates the shared sine table on first use. Control thread.
    ResonantLowPassFilter();

    // Stores the rate, clears the history and forgets the last settings. Control thread.
    void init(double rate) noexcept;
    // Clamps and stores cutoff and resonance and recomputes the coefficients when they changed. Render thread.
    void setParameters(double cutoffHz, double resLinear) noexcept;

    // One sample through the section. Render thread.
    float process(float x) noexcept {
        const float y = static_cast<float>(a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    double a0 = 0, a1 = 0, a2 = 0; // feed-forward
    double b1 = 0, b2 = 0;         // feedback, subtracted
    double x1 = 0, x2 = 0;         // previous inputs
    double y1 = 0, y2 = 0;         // previous outputs
    double sampleRate = 44100;     // Hz
    double lastCutoffHz = -1;      // after clamping; −1 before the first setting
    double lastResonance = -1;     // after clamping; −1 before the first setting
};

} // namespace VeloraCore
