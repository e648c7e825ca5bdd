#include "framework/core/Synth/ResonantLowPassFilter.hpp"

#include "framework/core/Sampler/LowPassFilter2.hpp"

#include <algorithm>
#include <cmath>

namespace VeloraCore {

ResonantLowPassFilter::ResonantLowPassFilter() { LowPassFilter2::sineTable(); }

void ResonantLowPassFilter::init(double rate) noexcept {
    sampleRate = rate;
    x1 = x2 = y1 = y2 = 0.0;
    lastCutoffHz = -1.0;
    lastResonance = -1.0;
}

void ResonantLowPassFilter::setParameters(double cutoffHz, double resLinear) noexcept {
    if (cutoffHz == lastCutoffHz && resLinear == lastResonance) {
        return;
    }
    // A value that is not a number falls to the bottom of its range.
    const double cutoff =
        std::isnan(cutoffHz) ? LowPassFilter2::kMinimumCutoffHz : std::max(cutoffHz, LowPassFilter2::kMinimumCutoffHz);
    const double res = std::isnan(resLinear)
                           ? LowPassFilter2::kMinimumResonance
                           : std::clamp(resLinear, LowPassFilter2::kMinimumResonance, LowPassFilter2::kMaximumResonance);
    if (cutoff == lastCutoffHz && res == lastResonance) {
        return;
    }
    lastCutoffHz = cutoff;
    lastResonance = res;
    // The sampler's section with the damping taken as it is: x = 0.5 × res × sin.
    LowPassFilter2::computeCoefficients(LowPassFilter2::sineTable(), sampleRate, cutoff, 0.5 * res, a0, a1, a2, b1,
                                        b2);
}

} // namespace VeloraCore
