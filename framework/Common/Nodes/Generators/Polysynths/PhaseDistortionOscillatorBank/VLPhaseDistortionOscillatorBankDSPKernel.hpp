#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

// The phase-distortion oscillator bank: voices that read one wave table through a phase ramp
// bent by `phaseDistortion` (address 8, -1 to 1; declared 0 to 1).
struct VLPhaseDistortionOscillatorBankMember {
    enum Address : AUParameterAddress { phaseDistortion = VLBankParameters::firstMemberAddress };
    using Oscillator = VLPhaseDistortionOscillator;
    static constexpr auto table = bankTable<1>({{
        VLPolyphonicParameter::row("phaseDistortion", "Phase Distortion", phaseDistortion, 0, 1,
                                   AudioUnitParameterUnit::Generic, 0, -1, 1),
    }});
    static constexpr std::array<AUParameterAddress, 1> own = {phaseDistortion};
    static constexpr bool kUnitResets = false;
    static constexpr bool kResetsAtConstruction = false;
};
using VLPhaseDistortionOscillatorBankDSPKernel = VLBankMemberDSPKernel<VLPhaseDistortionOscillatorBankMember>;
