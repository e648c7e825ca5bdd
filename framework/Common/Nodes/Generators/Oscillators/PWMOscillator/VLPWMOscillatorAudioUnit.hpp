#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

#include <vector>

// The pulse-width oscillator's unit: the tree of its table, set to 440, 1, 0.5, 0 and 1 when
// built, over the pulse-width kernel.
class VLPWMOscillatorAudioUnit final
    : public VLGeneratorAudioUnit<VLPWMOscillatorParameters, createPWMOscillatorDSP> {
protected:
    // The table's rows, with the pulse width set to 0.5. Control thread.
    std::vector<VLNodeParameter> parameterRows() const override {
        auto rows = VLGeneratorAudioUnit::parameterRows();
        rows[VLPWMOscillatorParameters::pulseWidth].defaultValue = 0.5f;
        return rows;
    }

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit::VLGeneratorAudioUnit;
};
