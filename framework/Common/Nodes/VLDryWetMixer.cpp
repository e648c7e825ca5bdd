/*
 * Blends two signals by giving each its own gain mixer and summing both in an output mixer. The
 * constructors fix the wiring, and later balance changes only rewrite the two gains.
 */
#include "framework/Common/Nodes/VLDryWetMixer.hpp"

#include "framework/Common/Internals/VLManager.hpp"

#include <cmath>

VLDryWetMixer::VLDryWetMixer()
    : mixer_(std::make_shared<VLMixer>()),
      input1Attenuator_(std::make_shared<VLMixer>()),
      input2Attentuator_(std::make_shared<VLMixer>()) {
    setAvAudioNode(mixer_->avAudioNode());
    // Each bus is asked for after the previous connection is made, so the attenuators land on
    // separate buses.
    mixer_->connectInput(input1Attenuator_, mixer_->nextInputBus());
    mixer_->connectInput(input2Attentuator_, mixer_->nextInputBus());
    // A virtual call in a constructor resolves to this class, so `balance()` gives the member's
    // default and both sides start at 0.5.
    input1Attenuator_->setVolume(1 - balance());
    input2Attentuator_->setVolume(balance());
}

VLDryWetMixer::VLDryWetMixer(const std::shared_ptr<VLNode>& dry, const std::shared_ptr<VLNode>& wet, double balance)
    : VLDryWetMixer() {
    input1Attenuator_->connectInput(dry);
    input2Attentuator_->connectInput(wet);
    setBalance(balance);
}

void VLDryWetMixer::setBalance(double balance) {
    // NaN fails both comparisons below and would otherwise be stored as the balance.
    if (std::isnan(balance)) balance = 0;
    balance_ = balance <= 0 ? 0.0 : (balance > 1 ? 1.0 : balance);
    // Read back through the virtual accessor, so an overridden `balance()` decides the gains.
    input1Attenuator_->setVolume(1 - this->balance());
    input2Attentuator_->setVolume(this->balance());
}

std::shared_ptr<AVAudioNode> VLDryWetMixer::inputNode() const { return input1Attenuator_->avAudioUnitOrNode(); }

AVAudioConnectionPoint VLDryWetMixer::dryInput() const {
    return AVAudioConnectionPoint(input1Attenuator_->avAudioUnitOrNode(), 0);
}

AVAudioConnectionPoint VLDryWetMixer::wetInput() const {
    return AVAudioConnectionPoint(input2Attentuator_->avAudioUnitOrNode(), 0);
}

void VLDryWetMixer::detach() {
    VLManager::detach({mixer_->avAudioUnitOrNode(), input1Attenuator_->avAudioUnitOrNode(),
                       input2Attentuator_->avAudioUnitOrNode()});
}
