#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_PHASE_DISTORTION_OSCILLATOR_BANK_VALUES(X) \
    X(phaseDistortion, VLPhaseDistortionOscillatorBankMember, 0.0) \
    VL_BANK_COMMON_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLPhaseDistortionOscillatorBankParameters, VL_PHASE_DISTORTION_OSCILLATOR_BANK_VALUES)

// The phase-distortion oscillator bank node: voices that read one wave table through a bent phase. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLPhaseDistortionOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLPhaseDistortionOscillatorBank, VLPhaseDistortionOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPhaseDistortionOscillatorBank";
    static constexpr const char* kUnitClassName = "VLPhaseDistortionOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:phaseDistortion:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    VL_POLYPHONIC_NODE_VALUES(VLPhaseDistortionOscillatorBankParameters, VL_PHASE_DISTORTION_OSCILLATOR_BANK_VALUES)

    // Instrument "phdb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLPhaseDistortionOscillatorBank> create();
    static std::shared_ptr<VLPhaseDistortionOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});

    VL_POLYPHONIC_PROPERTY(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorBankMember::phaseDistortion)

private:
    using VLBankProperties::VLBankProperties;
};
