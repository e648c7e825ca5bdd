/*
 * Sets the compile-time choices for voices that read a table through a bent phase, leaving out the
 * optional pitch and filter features.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"

// The phase-distortion filter synth: voices reading one wave table through a bent phase, into
// the ladder filter.
struct VLPhaseDistortionOscillatorFilterSynthMember {
    enum Address : AUParameterAddress {
        phaseDistortion = 18,
    };
    using Oscillator = VLPhaseDistortionOscillator;
    static constexpr auto table = filterSynthTable<1>({{
        VLPolyphonicParameter::row("phaseDistortion", "Phase Distortion", phaseDistortion, 0, 1, AudioUnitParameterUnit::Generic, 0, -1, 1),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {phaseDistortion};
    static constexpr bool kPitchEnvelope = false;
    // A false flag removes the cutoff offset from the voice loop, so filterKeyTracking can be set
    // but changes nothing heard here.
    static constexpr bool kKeyTracking = false;
    static constexpr bool kFilterVelocity = false;
    // Loudness follows the square of velocity / 127: velocity 64 gives about 0.254, not 0.504.
    static constexpr bool kLinearVelocity = false;
    static constexpr float kVibratoSpeed = 1.0f;
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLPhaseDistortionOscillatorFilterSynthDSPKernel = VLFilterSynthMemberDSPKernel<VLPhaseDistortionOscillatorFilterSynthMember>;
