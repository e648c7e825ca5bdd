/*
 * Describes the FM oscillator bank to the shared bank kernel template, which is given the
 * oscillator type, parameter rows, own addresses and two reset flags through one struct without
 * run-time state.
 */
#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

// The FM oscillator bank: voices whose carrier and modulator read one wave table, with
// `carrierMultiplier`, `modulatingMultiplier` and `modulationIndex` (addresses 8 to 10, each
// 0 to 1000).
struct VLFMOscillatorBankMember {
    enum Address : AUParameterAddress {
        // Only the first address is tied to the common parameters; the next two count up from it,
        // so inserting or reordering names shifts addresses.
        carrierMultiplier = VLBankParameters::firstMemberAddress,
        modulatingMultiplier,
        modulationIndex,
    };
    using Oscillator = VLFMOscillator;
    using P = VLPolyphonicParameter;
    // The 3 is the number of rows; another parameter needs it raised, together with the size and
    // contents of `own`.
    static constexpr auto table = bankTable<3>({{
        P::row("carrierMultiplier", "Carrier Multiplier", carrierMultiplier, 0, 1000, AudioUnitParameterUnit::Generic,
               1, 0, 1000),
        P::row("modulatingMultiplier", "Modulating Multiplier", modulatingMultiplier, 0, 1000,
               AudioUnitParameterUnit::Generic, 1, 0, 1000),
        P::row("modulationIndex", "Modulation Index", modulationIndex, 0, 1000, AudioUnitParameterUnit::Generic, 1, 0,
               1000),
    }});
    static constexpr std::array<AUParameterAddress, 3> own = {carrierMultiplier, modulatingMultiplier,
                                                              modulationIndex};
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLFMOscillatorBankDSPKernel = VLBankMemberDSPKernel<VLFMOscillatorBankMember>;
