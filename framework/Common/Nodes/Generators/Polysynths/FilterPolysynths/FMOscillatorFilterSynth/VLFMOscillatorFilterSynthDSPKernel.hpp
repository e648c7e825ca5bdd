#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/VLFilterSynthDSPKernel.hpp"

// The FM filter synth: voices whose carrier and modulator read one wave table, into the ladder
// filter. Its modulating multiplier and modulation index sit at addresses 26 and 27, clear of
// the pitch envelope's.
struct VLFMOscillatorFilterSynthMember {
    enum Address : AUParameterAddress {
        carrierMultiplier = 18,
        modulatingMultiplier = 26,
        modulationIndex = 27,
    };
    using Oscillator = VLFMOscillator;
    static constexpr auto table = filterSynthTable<3>({{
        VLPolyphonicParameter::row("carrierMultiplier", "Carrier Multiplier", carrierMultiplier, 0, 1000, AudioUnitParameterUnit::Generic, 1, 0, 1000),
        VLPolyphonicParameter::row("modulatingMultiplier", "Modulating Multiplier", modulatingMultiplier, 0, 1000, AudioUnitParameterUnit::Generic, 1, 0, 1000),
        VLPolyphonicParameter::row("modulationIndex", "Modulation Index", modulationIndex, 0, 1000, AudioUnitParameterUnit::Generic, 1, 0, 1000),
    }});
    static constexpr std::array<AUParameterAddress, 3> own = {carrierMultiplier, modulatingMultiplier, modulationIndex};
    static constexpr bool kPitchEnvelope = false;
    static constexpr bool kKeyTracking = false;
    static constexpr bool kFilterVelocity = false;
    static constexpr bool kLinearVelocity = false;
    static constexpr float kVibratoSpeed = 1.0f;
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLFMOscillatorFilterSynthDSPKernel = VLFilterSynthMemberDSPKernel<VLFMOscillatorFilterSynthMember>;
