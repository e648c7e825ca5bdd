#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"

// The morphing filter synth: voices morphing across four wave tables of one length by `index`,
// into the ladder filter, with key tracking and a pitch envelope; its vibrato runs at twice
// `vibratoRate`.
struct VLMorphingOscillatorFilterSynthMember {
    enum Address : AUParameterAddress {
        index = 18,
    };
    using Oscillator = VLMorphingTableOscillator;
    static constexpr auto table = filterSynthTable<1>({{
        VLPolyphonicParameter::row("index", "Index", index, 0, 1, AudioUnitParameterUnit::Generic, 0, 0, 3),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {index};
    static constexpr bool kPitchEnvelope = true;
    static constexpr bool kKeyTracking = true;
    static constexpr bool kFilterVelocity = false;
    static constexpr bool kLinearVelocity = false;
    static constexpr float kVibratoSpeed = 2.0f;
    static constexpr bool kUnitResets = true;
    static constexpr bool kResetsAtConstruction = true;
};
using VLMorphingOscillatorFilterSynthDSPKernel = VLFilterSynthMemberDSPKernel<VLMorphingOscillatorFilterSynthMember>;
