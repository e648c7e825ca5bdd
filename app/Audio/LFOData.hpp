#pragma once

#include "app/Audio/RelaxedAtomic.hpp"

#include <cstdint>

// The settings of the instrument's two LFOs, one record per instrument: the parameter
// application writes the fields on the setting thread, the LFO modulation and the panels read
// them; each is a relaxed atomic, read and written whole.
//
// Waveforms: 0 sine, 1 square, 2 rising sawtooth, 3 falling sawtooth. Rates are in cycles per
// second; amounts are modulation depths in normalized parameter units (0 to 1).
struct LFOData {
    RelaxedAtomic<bool> isLFO1Enabled = false;
    RelaxedAtomic<float> lfo1RateKnobPosition = 0.0f;
    RelaxedAtomic<float> lfo1Rate = 0.0f;
    RelaxedAtomic<double> lfo1Amount = 0.5;
    RelaxedAtomic<std::int64_t> lfo1Waveform = 0;
    RelaxedAtomic<bool> isLFO2Enabled = false;
    RelaxedAtomic<float> lfo2RateKnobPosition = 0.0f;
    RelaxedAtomic<float> lfo2Rate = 0.0f;
    RelaxedAtomic<double> lfo2Amount = 0.5;
    RelaxedAtomic<std::int64_t> lfo2Waveform = 0;
};
