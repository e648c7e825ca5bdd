#include "framework/core/Sampler/LowPassFilter2.hpp"

#include <algorithm>

namespace VeloraCore {

const FunctionTable& LowPassFilter2::sineTable() {
    static const FunctionTable table = [] {
        FunctionTable t;
        t.init(2048);
        t.sinusoid(1.0f);
        return t;
    }();
    return table;
}

LowPassFilter2::LowPassFilter2() { sineTable(); }

void LowPassFilter2::init(double rate) {
    sampleRate = rate;
    x1 = x2 = y1 = y2 = 0.0;
    lastCutoffHz = -1.0;
    lastResonance = -1.0;
}

void LowPassFilter2::computeCoefficients(const FunctionTable& sine, double rate, double cutoff,
                                         double resonancePower, double& c0, double& c1, double& c2, double& d1,
                                         double& d2) noexcept {
    // Phase of the cutoff in cycles, kept below the Nyquist frequency.
    const float w = static_cast<float>(std::min(2.0 * cutoff / rate, 0.99) * 0.5);
    const double s = sine.readCyclic(w);
    const double c = sine.readCyclic(w + 0.25f);
    const double d = resonancePower * s;
    const double beta = 0.5 * (1.0 - d) / (1.0 + d);
    const double gamma = (0.5 + beta) * c;
    const double alpha = (0.5 + beta - gamma) * 0.25;
    c0 = 2.0 * alpha;
    c1 = 4.0 * alpha;
    c2 = 2.0 * alpha;
    d1 = -2.0 * gamma;
    d2 = 2.0 * beta;
}

void LowPassFilter2::setParameters(double newCutoffHz, double newResonance) noexcept {
    // A value that is not a number falls to the bottom of its range.
    const double cutoff = std::isnan(newCutoffHz) ? kMinimumCutoffHz : std::max(newCutoffHz, kMinimumCutoffHz);
    const double res = std::isnan(newResonance) ? kMinimumResonance
                                                : std::clamp(newResonance, kMinimumResonance, kMaximumResonance);
    if (cutoff == lastCutoffHz && res == lastResonance && sampleRate == coefficientRate_) {
        // The same settings give the same coefficients.
        return;
    }
    cutoffHz = cutoff;
    resonance = res;
    lastCutoffHz = cutoff;
    lastResonance = res;
    coefficientRate_ = sampleRate;
    if (res != poweredResonance_) {
        // The power function is the dearest step; resonance rarely moves between updates.
        poweredResonance_ = res;
        resonancePower_ = std::pow(res, 1.91);
    }
    computeCoefficients(sineTable(), sampleRate, cutoff, resonancePower_, a0, a1, a2, b1, b2);
}

} // namespace VeloraCore
