/*
 * Readies an oscillator, storing the calling rate before `setFrequency` divides by it.
 */
#include "framework/core/Sampler/FunctionTableOscillator.hpp"

namespace VeloraCore {

void FunctionTableOscillator::init(double rate, float frequency, int tableLength) {
    table.init(tableLength);
    sampleRate = rate;
    phase = 0.0f;
    setFrequency(frequency);
}

} // namespace VeloraCore
