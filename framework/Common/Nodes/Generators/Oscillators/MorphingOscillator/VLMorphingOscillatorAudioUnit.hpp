#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"

#include <vector>

// The morphing oscillator's unit: the tree of its table with the index published as a table
// index from 0 to 3, set to 440, 0.5, 0, 0 and 1 when built, over the morphing kernel.
class VLMorphingOscillatorAudioUnit final
    : public VLGeneratorAudioUnit<VLMorphingOscillatorParameters, createMorphingOscillatorDSP> {
protected:
    // Control thread.
    std::vector<VLNodeParameter> parameterRows() const override {
        auto rows = VLGeneratorAudioUnit::parameterRows();
        rows[VLMorphingOscillatorParameters::index].maximum = 3.0f;
        return rows;
    }

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit::VLGeneratorAudioUnit;
};
