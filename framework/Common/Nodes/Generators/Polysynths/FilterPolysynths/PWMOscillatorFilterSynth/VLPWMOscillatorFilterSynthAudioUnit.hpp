/*
 * Joins the pulse-width kernel to the filter-synth unit base and adds named access to the pulse
 * width.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthAudioUnit.hpp"

// The unit of VLPWMOscillatorFilterSynth: the 25 common filter-synth parameters and the member's own.
class VLPWMOscillatorFilterSynthAudioUnit final : public VLPolyphonicInstrumentUnit<VLPWMOscillatorFilterSynthDSPKernel, VLFilterSynthAudioUnit> {
public:
    VL_POLYPHONIC_UNIT_VALUE(pulseWidth, PulseWidth, VLPWMOscillatorFilterSynthMember::pulseWidth)

private:
    // Friendship is not inherited, so a friend declaration in a base class would not cover this
    // one.
    friend class AUAudioUnit;
    using VLPolyphonicInstrumentUnit::VLPolyphonicInstrumentUnit;
};
