/*
 * Sets the compile-time choices for the pulse voices, with key tracking, filter velocity and the
 * pitch envelope all compiled in.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"

// The pulse-width filter synth: band-limited pulse voices through the ladder filter, with key
// tracking, filter velocity and a pitch envelope.
struct VLPWMOscillatorFilterSynthMember {
    enum Address : AUParameterAddress {
        // Fills the one gap between the common addresses 0 to 17 and 19 to 25.
        pulseWidth = 18,
    };
    using Oscillator = VLPulseOscillator;
    static constexpr auto table = filterSynthTable<1>({{
        VLPolyphonicParameter::row("pulseWidth", "Pulse Width", pulseWidth, 0, 1, AudioUnitParameterUnit::Generic, 0.5, 0, 1),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {pulseWidth};
    static constexpr bool kPitchEnvelope = true;
    static constexpr bool kKeyTracking = true;
    static constexpr bool kFilterVelocity = true;
    // Velocity 64 gives 64 / 127, about 0.504, where the square would give 0.254; this scales both
    // loudness and, through filterVelocity, the envelope's push on the cutoff.
    static constexpr bool kLinearVelocity = true;
    static constexpr float kVibratoSpeed = 1.0f;
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLPWMOscillatorFilterSynthDSPKernel = VLFilterSynthMemberDSPKernel<VLPWMOscillatorFilterSynthMember>;
