#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_OSCILLATOR_BANK_VALUES(X) \
    VL_BANK_COMMON_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLOscillatorBankParameters, VL_OSCILLATOR_BANK_VALUES)

// The wave-table oscillator bank node: voices that read one wave table. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLOscillatorBank final : public VLBankProperties<VLSingleTableInstrumentNode<VLOscillatorBank, VLOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLOscillatorBank";
    static constexpr const char* kUnitClassName = "VLOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveform:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    VL_POLYPHONIC_NODE_VALUES(VLOscillatorBankParameters, VL_OSCILLATOR_BANK_VALUES)

    // Instrument "oscb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over `waveform` (a 4096-point sine by default) with `values` (each
    // property not named at its argument-less value).
    static std::shared_ptr<VLOscillatorBank> create();
    static std::shared_ptr<VLOscillatorBank> create(std::shared_ptr<VLTable> waveform,
                                                  Parameters values = {});


    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLBankProperties::VLBankProperties;
};
