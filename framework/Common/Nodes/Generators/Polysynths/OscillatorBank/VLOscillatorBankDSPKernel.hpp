#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

// The wave-table oscillator bank: voices that read one wave table; no parameters of its own.
// Its unit offers `reset`.
struct VLOscillatorBankMember {
    using Oscillator = VLTableOscillator;
    static constexpr auto table = bankTable<0>({});
    static constexpr std::array<AUParameterAddress, 0> own = {};
    static constexpr bool kUnitResets = true;
    static constexpr bool kResetsAtConstruction = false;
};
using VLOscillatorBankDSPKernel = VLBankMemberDSPKernel<VLOscillatorBankMember>;
