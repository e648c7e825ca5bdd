#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The wave-table oscillator bank node: voices that read one wave table. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLOscillatorBank, VLOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLOscillatorBank";
    static constexpr const char* kUnitClassName = "VLOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {VL_BANK_COMMON_PROPERTIES};

    // Instrument "oscb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` in the order of
    // `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLOscillatorBank> create();
    static std::shared_ptr<VLOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  std::initializer_list<double> values = {});


    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLBankProperties::VLBankProperties;
};
