/*
 * Sets up and tunes the detuned copies that `getSamples` adds together. `setPhases` has to come
 * before `setPanSpread` and `setFrequency`, since both divide by the count and write only the
 * copies in use. A new `frequencySpread` takes effect at the next `setFrequency`.
 */
#include "framework/core/Synth/EnsembleOscillator.hpp"

#include "framework/core/Synth/RandomPhase.hpp"

#include <algorithm>
#include <cmath>

namespace VeloraCore {

void EnsembleOscillator::init(double rate, WaveStack* stack) {
    sampleRate = rate;
    waveStack = stack;
    phaseCount = 1;
    phaseDeltaMultiplier = 1.0f;
    for (int i = 0; i < kMaxPhases; ++i) {
        phase[i] = RandomPhase::next();
        phaseIncrement[i] = 0.0f;
        level[i] = 0;
        leftGain[i] = 0.5f;
        rightGain[i] = 0.5f;
    }
}

void EnsembleOscillator::setPhases(int count) noexcept { phaseCount = std::clamp(count, 0, kMaxPhases); }

void EnsembleOscillator::setPanSpread(float spread) noexcept {
    if (phaseCount == 0) {
        return;
    }
    if (phaseCount == 1) {
        leftGain[0] = 0.5f;
        rightGain[0] = 0.5f;
        return;
    }
    // NaN would pass through the clamp and reach every gain, so it counts as no spread.
    const float s = std::isnan(spread) ? 0.0f : std::clamp(spread, 0.0f, 1.0f);
    const auto count = static_cast<float>(phaseCount);
    const float step = 2.0f * s / (count - 1.0f);
    // Three copies at spread 1 pan to −1, 0 and 1: right gains 0, 1/6, 1/3 and left gains the
    // reverse, so each side sums to 0.5, as with one copy.
    for (int i = 0; i < phaseCount; ++i) {
        const float pan = -s + static_cast<float>(i) * step;
        const float d = (pan + 1.0f) / 2.0f;
        rightGain[i] = d / count;
        leftGain[i] = (1.0f - d) / count;
    }
}

void EnsembleOscillator::setFrequency(float frequencyHz) noexcept {
    if (phaseCount == 0) {
        return;
    }
    // A copy at or above half the rate would need a level past the stack; it reads the last one.
    const auto levelOf = [](float increment) {
        return std::min(WaveStack::levelForIncrement(increment), WaveStack::kLevelCount - 1);
    };
    const auto d = static_cast<float>(frequencyHz / sampleRate);
    if (phaseCount == 1) {
        phaseIncrement[0] = d;
        level[0] = levelOf(d);
        return;
    }
    const float stepCents = frequencySpread / static_cast<float>(phaseCount - 1);
    // Half a step, divided out once per gap, lowers the start by half the spread: three copies
    // over 20 cents start at −10, then 0 and +10.
    const float halfStep = std::pow(2.0f, stepCents / 2400.0f);
    float lowest = d;
    for (int i = 1; i < phaseCount; ++i) {
        lowest /= halfStep;
    }
    for (int i = 0; i < phaseCount; ++i) {
        phaseIncrement[i] = lowest * std::pow(2.0f, static_cast<float>(i) * stepCents / 1200.0f);
        level[i] = levelOf(phaseIncrement[i]);
    }
}

} // namespace VeloraCore
