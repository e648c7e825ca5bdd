#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The FM oscillator bank node: voices whose carrier and modulator read one wave table. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLFMOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLFMOscillatorBank, VLFMOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLFMOscillatorBank";
    static constexpr const char* kUnitClassName = "VLFMOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:carrierMultiplier:modulatingMultiplier:modulationIndex:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {{VLFMOscillatorBankMember::carrierMultiplier, 1.0}, {VLFMOscillatorBankMember::modulatingMultiplier, 1.0}, {VLFMOscillatorBankMember::modulationIndex, 1.0}, VL_BANK_COMMON_PROPERTIES};

    // Instrument "fmob" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLFMOscillatorBank> create();
    static std::shared_ptr<VLFMOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(carrierMultiplier, CarrierMultiplier, VLFMOscillatorBankMember::carrierMultiplier)
    VL_POLYPHONIC_PROPERTY(modulatingMultiplier, ModulatingMultiplier, VLFMOscillatorBankMember::modulatingMultiplier)
    VL_POLYPHONIC_PROPERTY(modulationIndex, ModulationIndex, VLFMOscillatorBankMember::modulationIndex)

private:
    using VLBankProperties::VLBankProperties;
};
