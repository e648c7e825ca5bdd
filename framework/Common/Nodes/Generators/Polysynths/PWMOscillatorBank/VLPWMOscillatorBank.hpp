#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicInstrumentNode.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicProperties.hpp"

#include <memory>
#include <vector>

// The node's constructor values in constructor order, with their argument-less values.
#define VL_PWM_OSCILLATOR_BANK_VALUES(X) \
    X(pulseWidth, VLPWMOscillatorBankMember, 0.5) \
    VL_BANK_COMMON_VALUES(X)
VL_POLYPHONIC_PARAMETERS(VLPWMOscillatorBankParameters, VL_PWM_OSCILLATOR_BANK_VALUES)

// The pulse-width oscillator bank node: band-limited pulse voices. One voice per note
// number, each through its envelope, under a shared pitch bend and vibrato. Control thread,
// notes from any thread.
class VLPWMOscillatorBank final : public VLBankProperties<VLPolyphonicInstrumentNode<VLPWMOscillatorBank, VLPWMOscillatorBankAudioUnit>> {
public:
    static constexpr const char* kClassName = "VLPWMOscillatorBank";
    static constexpr const char* kUnitClassName = "VLPWMOscillatorBankAudioUnit";
    static constexpr const char* kInitialiser =
        "init(pulseWidth:attackDuration:decayDuration:sustainLevel:releaseDuration:pitchBend:vibratoDepth:vibratoRate:)";
    VL_POLYPHONIC_NODE_VALUES(VLPWMOscillatorBankParameters, VL_PWM_OSCILLATOR_BANK_VALUES)

    // Instrument "pwmb" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A bank with `values` (each property not named at its argument-less value).
    static std::shared_ptr<VLPWMOscillatorBank> create(Parameters values = {});

    VL_POLYPHONIC_PROPERTY(pulseWidth, PulseWidth, VLPWMOscillatorBankMember::pulseWidth)

private:
    using VLBankProperties::VLBankProperties;
};
