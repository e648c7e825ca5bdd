#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_FM_OSCILLATOR_BANK_VALUES(X) \
    X(carrierMultiplier, VLFMOscillatorBankMember, 1.0) \
    X(modulatingMultiplier, VLFMOscillatorBankMember, 1.0) \
    X(modulationIndex, VLFMOscillatorBankMember, 1.0) \
    VL_BANK_COMMON_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLFMOscillatorBankParameters, VL_FM_OSCILLATOR_BANK_VALUES)

// The FM oscillator bank node: voices whose carrier and modulator read one wave table. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLFMOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLFMOscillatorBank, VLFMOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLFMOscillatorBank";
    static constexpr const char* kUnitClassName = "VLFMOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:carrierMultiplier:modulatingMultiplier:modulationIndex:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    VL_POLYPHONIC_NODE_VALUES(VLFMOscillatorBankParameters, VL_FM_OSCILLATOR_BANK_VALUES)

    // Instrument "fmob" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLFMOscillatorBank> create();
    static std::shared_ptr<VLFMOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});

    VL_POLYPHONIC_PROPERTY(carrierMultiplier, CarrierMultiplier, VLFMOscillatorBankMember::carrierMultiplier)
    VL_POLYPHONIC_PROPERTY(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorBankMember::modulatingMultiplier)
    VL_POLYPHONIC_PROPERTY(modulationIndex, ModulationIndex, VLFMOscillatorBankMember::modulationIndex)

private:
    using VLBankProperties::VLBankProperties;
};
