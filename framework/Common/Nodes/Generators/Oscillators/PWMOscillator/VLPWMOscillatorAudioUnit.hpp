#pragma once

#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorDSP.hpp"
#include "framework/core/VLGeneratorAudioUnit.hpp"


// The pulse-width oscillator's unit: the tree of its table, set to 440, 1, 0.5, 0 and 1 when
// built, over the pulse-width kernel.
class VLPWMOscillatorAudioUnit final
    : public VLGeneratorAudioUnit<VLPWMOscillatorParameters, createPWMOscillatorDSP> {
private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit::VLGeneratorAudioUnit;
};
