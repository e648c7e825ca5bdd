#pragma once

#include "framework/core/Sampler/FunctionTable.hpp"

#include <cmath>

namespace VeloraCore {

// A low-frequency oscillator that reads one cycle of a `FunctionTable` (vibrato and modulation LFOs).
//
// `init` and the table fillers run on a control thread; `setFrequency` and `nextSample` on the render thread.
class FunctionTableOscillator {
public:
    FunctionTableOscillator() = default;
    ~FunctionTableOscillator() { deinit(); }

    // Sizes the table (a table already of that size keeps its contents), resets the phase. Control thread.
    void init(double sampleRate, float frequency, int tableLength);
    // Frees the table. Control thread.
    void deinit() { table.deinit(); }

    // Sets the rate in Hz at which the table cycles. Render thread.
    void setFrequency(float frequency) noexcept {
        phaseIncrement = sampleRate > 0.0 ? static_cast<float>(frequency / sampleRate) : 0.0f;
    }

    // The value at the current phase; then the phase advances by one call. Render thread.
    float nextSample() noexcept {
        const float value = table.readCyclic(phase);
        advance();
        return value;
    }

    // Advances the phase as `nextSample` does, without reading the table. Render thread.
    void advance() noexcept {
        phase += phaseIncrement;
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        if (phase >= 1.0f || phase < 0.0f) {
            // Only rates above the calling rate or below zero get here.
            phase -= std::floor(phase);
            if (!(phase < 1.0f)) {
                phase = 0.0f;
            }
        }
    }

    double sampleRate = 0.0;    // rate at which `nextSample` is called, Hz
    float phase = 0.0f;         // cycles, 0 ≤ phase < 1
    float phaseIncrement = 0.0f; // cycles per call
    FunctionTable table;        // one cycle of the waveform
};

} // namespace VeloraCore
