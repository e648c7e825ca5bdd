#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

// The pulse-width oscillator bank node: band-limited pulse voices. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLPWMOscillatorBank final : public VLBankProperties<VLPolyphonicInstrumentNode<VLPWMOscillatorBank, VLPWMOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPWMOscillatorBank";
    static constexpr const char* kUnitClassName = "VLPWMOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(pulseWidth:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    static constexpr VLPolyphonicProperty kProperties[] = {{VLPWMOscillatorBankMember::pulseWidth, 0.5}, VL_BANK_COMMON_PROPERTIES};

    // Instrument "pwmb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank with `values` in the order of `kProperties` (the rest at their defaults).
    static std::shared_ptr<VLPWMOscillatorBank> create(std::initializer_list<double> values = {});

    VL_POLYPHONIC_PROPERTY(pulseWidth, PulseWidth, VLPWMOscillatorBankMember::pulseWidth)

private:
    using VLBankProperties::VLBankProperties;
};
