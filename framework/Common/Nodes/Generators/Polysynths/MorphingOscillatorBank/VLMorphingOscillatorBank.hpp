#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The morphing oscillator bank node: voices that morph across four wave tables of one length by `index`. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLMorphingOscillatorBank final : public VLBankProperties<VLMorphingInstrumentNode<VLMorphingOscillatorBank, VLMorphingOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLMorphingOscillatorBank";
    static constexpr const char* kUnitClassName = "VLMorphingOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(waveformArray:index:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {{VLMorphingOscillatorBankMember::index, 0.0}, VL_BANK_COMMON_PROPERTIES};

    // Instrument "morb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank over four tables of one length (triangle, square, sine, sawtooth by default) with
    // `values` in the order of `kProperties` (the rest at their defaults). Other tables are
    // logged and none reaches the unit (its voices stay silent).
    static std::shared_ptr<VLMorphingOscillatorBank> create();
    static std::shared_ptr<VLMorphingOscillatorBank> create(std::vector<std::shared_ptr<VLTable>> waveformArray,
                                                  std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(index, Index, VLMorphingOscillatorBankMember::index)

    // Silences every sounding voice at once; nothing without a unit.
    void reset() {
        if (internalAU()) internalAU()->reset();
    }

private:
    using VLBankProperties::VLBankProperties;
};
