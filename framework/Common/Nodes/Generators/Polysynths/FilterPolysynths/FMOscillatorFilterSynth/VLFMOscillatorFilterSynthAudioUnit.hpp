/*
 * Joins the FM kernel to the filter-synth unit base and adds named access to the values that only
 * this synth has.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthAudioUnit.hpp"

// The unit of VLFMOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLFMOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLFMOscillatorFilterSynthDSPKernel, VLFilterSynthAudioUnit> {
public:
    // The address here is 18, but the next two are 26 and 27, because 19 to 25 belong to the
    // common parameters.
    VL_POLYPHONIC_UNIT_VALUE(carrierMultiplier, CarrierMultiplier, VLFMOscillatorFilterSynthMember::carrierMultiplier)
    VL_POLYPHONIC_UNIT_VALUE(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorFilterSynthMember::modulatingMultiplier)
    VL_POLYPHONIC_UNIT_VALUE(modulationIndex, ModulationIndex, VLFMOscillatorFilterSynthMember::modulationIndex)

private:
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
