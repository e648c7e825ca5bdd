/*
 * Wraps the platform reverb, keeping the mix as a fraction in `dryWetMix_` and writing it to the
 * unit in percent.
 */
#include "framework/Common/Nodes/Effects/Reverb/Reverb/VLReverb.hpp"

#include "framework/Common/Nodes/AUWrapper.hpp"

VLReverb::VLReverb(const std::shared_ptr<VLNode>& input, double dryWetMix)
    : VLNode(std::make_shared<AVAudioUnitReverb>(), true, UnitTag{}), VLMixToggle(0.5),
      reverbAU_(std::static_pointer_cast<AVAudioUnitReverb>(avAudioUnit())), dryWetMix_(dryWetMix) {
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input) input->VLOutput::connect(AVAudioConnectionPoint(reverbAU_, 0));
    // A mix of 0.5 reaches the unit as 50.
    reverbAU_->setWetDryMix(static_cast<float>(dryWetMix_) * 100.0f);
}

void VLReverb::setDryWetMix(double mix) {
    // A refused value leaves both the stored mix and the unit as they were.
    if (!acceptsWrapperValue(mix, "dryWetMix")) return;
    dryWetMix_ = clampedWrapperValue(mix, 0.0, 1.0);
    reverbAU_->setWetDryMix(static_cast<float>(dryWetMix_) * 100.0f);
}

void VLReverb::loadFactoryPreset(AVAudioUnitReverbPreset preset) { reverbAU_->loadFactoryPreset(preset); }
