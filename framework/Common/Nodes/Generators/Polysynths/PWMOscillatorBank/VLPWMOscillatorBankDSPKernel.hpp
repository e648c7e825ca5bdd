/*
 * Describes the pulse-width bank at compile time and passes that description to the shared kernel
 * template as a type argument.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

// The pulse-width oscillator bank: band-limited pulse voices of duty cycle `pulseWidth`
// (address 8, 0 to 1).
struct VLPWMOscillatorBankMember {
    enum Address : AUParameterAddress { pulseWidth = VLBankParameters::firstMemberAddress };
    using Oscillator = VLPulseOscillator;
    // The 0.5 matches the node's argument-less `pulseWidth`; change both together.
    static constexpr auto table = bankTable<1>({{
        VLPolyphonicParameter::row("pulseWidth", "Pulse Width", pulseWidth, 0, 1, AudioUnitParameterUnit::Generic,
                                   0.5f, 0, 1),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {pulseWidth};
    // The node accordingly declares no reset(), unlike VLOscillatorBank, whose flag is true.
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLPWMOscillatorBankDSPKernel = VLBankMemberDSPKernel<VLPWMOscillatorBankMember>;
