/*
 * Turns cutoff and resonance into a target set of biquad coefficients, which `processSample` in
 * the header approaches a little on every sample. `init` makes the current and target sets equal,
 * so the filter starts out settled. `setParameters` and `updateSampleRate` write only the targets
 * and leave the current set to glide.
 */
#include "framework/core/Sampler/SmoothPassFilter.hpp"

#include "framework/core/Sampler/LowPassFilter2.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VeloraCore {

namespace {

constexpr double kTiny = 1e-20;

// Cuts off a decaying tail long before it reaches denormal doubles, which many processors handle
// slowly.
double flushed(double v) noexcept { return std::fabs(v) < kTiny ? 0.0 : v; }

// At 44100 Hz the result is about 0.0021 of the remaining distance per sample. A rate of zero,
// below zero or NaN gives 1, so the coefficients jump straight to their targets.
double smoothingFor(double rate) noexcept {
    // One-pole smoother at 15 Hz.
    return rate > 0.0 ? 1.0 - std::exp(-30.0 * std::numbers::pi / rate) : 1.0;
}

} // namespace

const FunctionTable& SmoothPassFilter::sineTable() { return LowPassFilter2::sineTable(); }

SmoothPassFilter::SmoothPassFilter() {
    sineTable();
    init(44100.0);
}

void SmoothPassFilter::init(double rate) {
    sampleRate = rate;
    smoothingCoefficient = smoothingFor(rate);
    x1 = x2 = y1 = y2 = 0.0;
    cutoffHz = 20000.0;
    resonance = 0.1;
    calculateCoefficients(cutoffHz, resonance, a0, a1, a2, b1, b2);
    targetA0 = a0;
    targetA1 = a1;
    targetA2 = a2;
    targetB1 = b1;
    targetB2 = b2;
}

void SmoothPassFilter::calculateCoefficients(double cutoff, double res, double& c0, double& c1, double& c2,
                                             double& d1, double& d2) const noexcept {
    // NaN is tested first because `std::max` would hand it through.
    const double clampedCutoff = std::isnan(cutoff) ? kMinimumCutoffHz : std::max(cutoff, kMinimumCutoffHz);
    const double clampedRes = std::isnan(res) ? 0.0 : std::clamp(res, 0.0, kMaximumResonance);
    LowPassFilter2::computeCoefficients(sineTable(), sampleRate, clampedCutoff, std::pow(clampedRes, 1.91), c0, c1, c2, d1, d2);
}

void SmoothPassFilter::clampAndStore(double newCutoffHz, double newResonance) noexcept {
    cutoffHz = std::isnan(newCutoffHz) ? kMinimumCutoffHz : std::max(newCutoffHz, kMinimumCutoffHz);
    resonance = std::isnan(newResonance) ? 0.0 : std::clamp(newResonance, 0.0, kMaximumResonance);
    calculateCoefficients(cutoffHz, resonance, targetA0, targetA1, targetA2, targetB1, targetB2);
}

void SmoothPassFilter::updateSampleRate(double rate) noexcept {
    sampleRate = rate;
    smoothingCoefficient = smoothingFor(rate);
    clampAndStore(cutoffHz, resonance);
}

void SmoothPassFilter::setParameters(double newCutoffHz, double newResonance) noexcept {
    clampAndStore(newCutoffHz, newResonance);
}

void SmoothPassFilter::flushDenormals() noexcept {
    x1 = flushed(x1);
    x2 = flushed(x2);
    y1 = flushed(y1);
    y2 = flushed(y2);
}

} // namespace VeloraCore
