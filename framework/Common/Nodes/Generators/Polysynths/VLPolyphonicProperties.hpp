#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLBankDSPKernel.hpp"

#include <memory>

// A node property of a polyphonic instrument: its getter, its setter (the property rule)
// and its tree parameter, over the unit parameter at `address`.
#define VL_POLYPHONIC_PROPERTY(name, Name, address)                                                     \
    double name() const noexcept { return this->value(address); }                                       \
    void set##Name(double v) { this->setValue(address, v); }                                            \
    const std::shared_ptr<AUParameter>& name##Parameter() const noexcept { return this->parameter(address); }

// The seven properties every oscillator bank node has, over `Base` (a polyphonic node form).
template <class Base>
class VLBankProperties : public Base {
    using A = VLBankParameters;

public:
    VL_POLYPHONIC_PROPERTY(attackDuration, AttackDuration, A::attackDuration)
    VL_POLYPHONIC_PROPERTY(decayDuration, DecayDuration, A::decayDuration)
    VL_POLYPHONIC_PROPERTY(sustainLevel, SustainLevel, A::sustainLevel)
    VL_POLYPHONIC_PROPERTY(releaseDuration, ReleaseDuration, A::releaseDuration)
    VL_POLYPHONIC_PROPERTY(pitchBend, PitchBend, A::pitchBend)
    VL_POLYPHONIC_PROPERTY(vibratoDepth, VibratoDepth, A::vibratoDepth)
    VL_POLYPHONIC_PROPERTY(vibratoRate, VibratoRate, A::vibratoRate)

protected:
    using Base::Base;
};

// The common properties of the bank nodes in constructor order, with their argument-less
// values, after a member's own.
#define VL_BANK_COMMON_PROPERTIES                                                                        \
    {VLBankParameters::attackDuration, 0.1}, {VLBankParameters::decayDuration, 0.1},                     \
        {VLBankParameters::sustainLevel, 1.0}, {VLBankParameters::releaseDuration, 0.1},                 \
        {VLBankParameters::pitchBend, 0.0}, {VLBankParameters::vibratoDepth, 0.0},                       \
        {VLBankParameters::vibratoRate, 0.0}
