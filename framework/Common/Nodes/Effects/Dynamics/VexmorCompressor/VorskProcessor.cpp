/*
 * Shapes a sample with repeated arctangent curves and smooths the result with a low-pass. The
 * filter's coefficients are set once at construction, and its history links successive calls, so
 * each signal needs its own processor.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VorskProcessor.hpp"

#include <cmath>
#include <numbers>

void TavoFilter::calc_filter_coeffs(double cutoff, double sampleRate) noexcept {
    const double w = 2.0 * std::numbers::pi * cutoff / sampleRate;
    const double a0 = 1.0 + std::sin(w);
    b0 = static_cast<float>((1.0 - std::cos(w)) / 2.0 / a0);
    b2 = b0;
    // b1 is twice b0, which makes the gain at 0 Hz exactly 1 before rounding.
    b1 = static_cast<float>((1.0 - std::cos(w)) / a0);
    a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    a2 = static_cast<float>((1.0 - std::sin(w)) / a0);
}

float TavoFilter::filter(float x) noexcept {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    if (std::fabs(y) < 1e-30f) y = 0.0f;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

VorskProcessor::VorskProcessor(int rate) : sampleRate(rate) { filter.calc_filter_coeffs(4400.0, rate); }

float VorskProcessor::doVorsk(float sample, float positiveDrive, float negativeDrive) noexcept {
    const float positiveScale = std::atan(positiveDrive);
    const float negativeScale = std::atan(negativeDrive);
    float v = sample;
    for (int n = 0; n < stages; ++n) {
        const bool negative = v < 0.0f;
        const float k = negative ? negativeDrive : positiveDrive;
        // Dividing by atan(k) keeps an input of 1 at 1: with k = 1, 0.5 becomes about 0.59. A
        // drive of 0 would divide 0 by 0.
        v = std::atan(k * v) / (negative ? negativeScale : positiveScale);
        if (n % 2 == 0) v = -v;
    }
    return filter.filter(v);
}
