#pragma once

#include "framework/Common/Nodes/VLDryWetMixer.hpp"

#include <memory>

// A two-input cross-fader of the instrument's dry/wet stages: input 1 (dry) at volume
// 1 - balance, input 2 (wet) at volume balance, both into the output mixer; the balance is
// clamped to 0...1. Connecting a node to the stage itself feeds input 1. Control thread.
class BalanceMixer : public VLDryWetMixer {
public:
    // Both attenuators at 0.5.
    BalanceMixer() = default;
    // The first source into input 1, the second into input 2, then the balance.
    BalanceMixer(const std::shared_ptr<VLNode>& input1, const std::shared_ptr<VLNode>& input2, double balance)
        : VLDryWetMixer(input1, input2, balance) {}
};
