#include "framework/core/Synth/DrawbarsOscillator.hpp"

namespace VeloraCore {

void DrawbarsOscillator::init(double rate, WaveStack* stack) {
    sampleRate = rate;
    waveStack = stack;
    phaseDeltaMultiplier = 1.0f;
    phase.fill(0.0f);
    phaseIncrement.fill(0.0f);
    level.fill(0);
    aboveHalfRate.fill(false);
    ownLevels.fill(0.0f);
    levels = ownLevels.data();
}

void DrawbarsOscillator::setFrequency(float frequencyHz) noexcept {
    const auto d = static_cast<float>(frequencyHz / sampleRate);
    for (int i = 0; i < kHarmonicCount; ++i) {
        phaseIncrement[i] = d * static_cast<float>(i + 1);
        const int l = WaveStack::levelForIncrement(phaseIncrement[i]);
        // The levels may be shared with other voices: a harmonic too high for this note is skipped here only.
        aboveHalfRate[i] = l >= WaveStack::kLevelCount;
        level[i] = aboveHalfRate[i] ? 0 : l;
    }
}

} // namespace VeloraCore
