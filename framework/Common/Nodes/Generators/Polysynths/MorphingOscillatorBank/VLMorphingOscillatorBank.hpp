#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_MORPHING_OSCILLATOR_BANK_VALUES(X) \
    X(index, VLMorphingOscillatorBankMember, 0.0) \
    VL_BANK_COMMON_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLMorphingOscillatorBankParameters, VL_MORPHING_OSCILLATOR_BANK_VALUES)

// The morphing oscillator bank node: voices that morph across four wave tables of one length by `index`. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLMorphingOscillatorBank final : public VLBankProperties<VLMorphingInstrumentNode<VLMorphingOscillatorBank, VLMorphingOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLMorphingOscillatorBank";
    static constexpr const char* kUnitClassName = "VLMorphingOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveformArray:index:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    VL_POLYPHONIC_NODE_VALUES(VLMorphingOscillatorBankParameters, VL_MORPHING_OSCILLATOR_BANK_VALUES)

    // Instrument "morb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over four tables of one length (triangle, square, sine, sawtooth by default) with `values`
    // (each property not named at its argument-less value). Other tables are
    // logged and none reaches the unit (its voices stay silent).
    static std::shared_ptr<VLMorphingOscillatorBank> create();
    static std::shared_ptr<VLMorphingOscillatorBank> create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                  Parameters values = {});

    VL_POLYPHONIC_PROPERTY(index, Index, VLMorphingOscillatorBankMember::index)

    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLBankProperties::VLBankProperties;
};
