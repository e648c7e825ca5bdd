#pragma once

#include "framework/Common/Nodes/VLDryWetMixer.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <functional>
#include <memory>

// A two-input cross-fader of the instrument's dry/wet stages: input 1 (dry) at volume
// 1 - balance, input 2 (wet) at volume balance, both into the output mixer; the balance is
// clamped to 0...1. Connecting a node to the stage itself feeds input 1. Control thread.
//
// The stage may be given the effect that feeds its wet side. While the balance is 0 that
// effect is unheard (its output is multiplied by 0), so the stage bypasses it and it does no
// work; its tail is cut there, as the balance cuts it. When the balance rises again the effect
// starts from where it stood, after the stage's reopening step (the delay empties its lines so
// no echo of an earlier passage returns). Under full rendering the effect is never bypassed.
class BalanceMixer : public VLDryWetMixer {
public:
    // Both attenuators at 0.5.
    BalanceMixer() = default;
    // The first source into input 1, the second into input 2, then the balance.
    BalanceMixer(const std::shared_ptr<VLNode>& input1, const std::shared_ptr<VLNode>& input2, double balance)
        : VLDryWetMixer(input1, input2, balance) {}

    void setBalance(double balance) override;

    // The effect on the wet side, bypassed from now on while the balance is 0; `reopen` runs
    // before it starts again. The stage only starts an effect it bypassed itself.
    void setWetEffect(std::shared_ptr<VLToggleable> effect, std::function<void()> reopen = {});

    // Whether the stage holds its wet effect bypassed now.
    bool bypassesWetEffect() const noexcept { return wetBypassed_; }

private:
    void updateWetEffect(bool allDry);

    std::shared_ptr<VLToggleable> wetEffect_;
    std::function<void()> reopen_;
    bool wetBypassed_ = false;
};
