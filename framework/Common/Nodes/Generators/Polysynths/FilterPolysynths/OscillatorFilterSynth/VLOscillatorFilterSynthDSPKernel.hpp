/*
 * Sets the compile-time choices from which VLFilterSynthMemberDSPKernel builds the plain
 * wave-table voices.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"

// The wave-table filter synth: voices reading one wave table, into the ladder filter.
struct VLOscillatorFilterSynthMember {
    using Oscillator = VLTableOscillator;
    // With no rows of its own, the table has 25 + 0 = 25 entries and address 18 stays unused.
    static constexpr auto table = filterSynthTable<0>({});
    static constexpr std::array<AUParameterAddress, 0> own = {};
    // Without vibrato, the frequency is then set once per stretch, not per frame.
    static constexpr bool kPitchEnvelope = false;
    static constexpr bool kKeyTracking = false;
    static constexpr bool kFilterVelocity = false;
    static constexpr bool kLinearVelocity = false;
    static constexpr float kVibratoSpeed = 1.0f;
    static constexpr bool kUnitResets = true;
    static constexpr bool kResetsAtConstruction = false;
};
using VLOscillatorFilterSynthDSPKernel = VLFilterSynthMemberDSPKernel<VLOscillatorFilterSynthMember>;
