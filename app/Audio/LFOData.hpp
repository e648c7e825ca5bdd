#pragma once

#include <cstdint>

// The settings of the instrument's two LFOs, one record per instrument: the parameter
// application writes the fields and the LFO modulation reads them, directly.
//
// Waveforms: 0 sine, 1 square, 2 rising sawtooth, 3 falling sawtooth. Rates are in cycles per
// second; amounts are modulation depths in normalized parameter units (0 to 1).
struct LFOData {
    bool isLFO1Enabled = false;
    float lfo1RateKnobPosition = 0.0f;
    float lfo1Rate = 0.0f;
    double lfo1Amount = 0.5;
    std::int64_t lfo1Waveform = 0;
    bool isLFO2Enabled = false;
    float lfo2RateKnobPosition = 0.0f;
    float lfo2Rate = 0.0f;
    double lfo2Amount = 0.5;
    std::int64_t lfo2Waveform = 0;
};
