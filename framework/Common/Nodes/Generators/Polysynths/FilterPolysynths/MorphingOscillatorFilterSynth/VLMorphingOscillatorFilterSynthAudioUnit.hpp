/*
 * Joins the morphing kernel to the filter-synth unit base and adds named access to its one own
 * value, index.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthAudioUnit.hpp"

// The unit of VLMorphingOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLMorphingOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLMorphingOscillatorFilterSynthDSPKernel, VLFilterSynthAudioUnit> {
public:
    // The row for index gives 0 to 1 first but ends with 0 to 3.
    VL_POLYPHONIC_UNIT_VALUE(index, Index, VLMorphingOscillatorFilterSynthMember::index)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
