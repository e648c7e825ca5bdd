#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The phase-distortion oscillator bank node: voices that read one wave table through a bent phase. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLPhaseDistortionOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLPhaseDistortionOscillatorBank, VLPhaseDistortionOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPhaseDistortionOscillatorBank";
    static constexpr const char* kUnitClassName = "VLPhaseDistortionOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:phaseDistortion:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {{VLPhaseDistortionOscillatorBankMember::phaseDistortion, 0.0}, VL_BANK_COMMON_PROPERTIES};

    // Instrument "phdb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLPhaseDistortionOscillatorBank> create();
    static std::shared_ptr<VLPhaseDistortionOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(phaseDistortion, PhaseDistortion, VLPhaseDistortionOscillatorBankMember::phaseDistortion)

private:
    using VLBankProperties::VLBankProperties;
};
