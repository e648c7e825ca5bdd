#pragma once

#include "framework/Common/Nodes/VLMixer.hpp"

// Crossfades a dry and a wet signal with one balance, 0 (dry only) to 1 (wet
// only), linear in amplitude: dry gain 1 - balance, wet gain balance. Made of an
// attenuator per side and an output mixer. A node connected to the dry/wet mixer
// itself feeds the dry side. Control thread.
class VLDryWetMixer : public VLNode, public VLInput {
public:
    VLDryWetMixer();
    VLDryWetMixer(const std::shared_ptr<VLNode>& dry, const std::shared_ptr<VLNode>& wet, double balance);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    virtual double balance() const { return balance_; }
    // Clamped to 0...1 (NaN: 0); sets both attenuators.
    virtual void setBalance(double balance);

    // A plain flag with no effect on the signal.
    virtual bool isStarted() const { return isStarted_; }
    virtual void setIsStarted(bool started) { isStarted_ = started; }

    // The dry side's platform node.
    std::shared_ptr<AVAudioNode> inputNode() const override;
    // Points at bus 0 of the dry and of the wet attenuator.
    virtual AVAudioConnectionPoint dryInput() const;
    virtual AVAudioConnectionPoint wetInput() const;

    const std::shared_ptr<VLMixer>& mixer() const { return mixer_; }
    const std::shared_ptr<VLMixer>& input1Attenuator() const { return input1Attenuator_; }
    const std::shared_ptr<VLMixer>& input2Attentuator() const { return input2Attentuator_; }

    void detach() override;

private:
    std::shared_ptr<VLMixer> mixer_;
    double balance_ = 0.5;
    std::shared_ptr<VLMixer> input1Attenuator_;
    std::shared_ptr<VLMixer> input2Attentuator_;
    bool isStarted_ = true;
};
