#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

// The morphing oscillator bank: voices that morph across four wave tables at `index`
// (address 8; 0 the first table, 3 the last; declared 0 to 1). Its unit is set up from its
// construction and offers `reset`.
struct VLMorphingOscillatorBankMember {
    enum Address : AUParameterAddress { index = VLBankParameters::firstMemberAddress };
    using Oscillator = VLMorphingTableOscillator;
    static constexpr auto table = bankTable<1>({{
        VLPolyphonicParameter::row("index", "Index", index, 0, 1, AudioUnitParameterUnit::Generic, 0, 0, 3),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {index};
    static constexpr bool kUnitResets = true;
    static constexpr bool kResetsAtConstruction = true;
};
using VLMorphingOscillatorBankDSPKernel = VLBankMemberDSPKernel<VLMorphingOscillatorBankMember>;
