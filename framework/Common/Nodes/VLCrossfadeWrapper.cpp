/*
 * Wires four mixers and one effect unit into a crossfade in the constructor, after which a mix
 * change moves two gains and leaves the connections alone. The input mixer feeds a dry and a wet
 * branch that meet again at the output mixer. Both gains come from the one stored mix, so they add
 * up to 1, and the constructor's starting gains of 0 and 1 match its initial mix of 1.
 */
#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

namespace {

// Passes over a null node and one that belongs to no engine.
void detachFromEngine(const std::shared_ptr<AVAudioNode>& node) {
    if (node && node->engine()) VLManager::engine()->detach(node);
}

} // namespace

VLCrossfadeWrapper::VLCrossfadeWrapper(const std::shared_ptr<VLNode>& input,
                                       const AudioComponentDescription& description)
    : VLMixToggle(1.0), inputMixer_(std::make_shared<VLMixer>()), inputGain_(std::make_shared<VLMixer>()),
      au_(nullptr) {
    inputGain_->setVolume(0.0);
    // The dry branch joins the output mixer before the effect does, so it holds the first bus when
    // the effect asks for the next free one.
    mixer_ = std::make_shared<VLMixer>(std::vector<std::shared_ptr<VLNode>>{inputGain_});
    effectGain_ = std::make_shared<VLMixer>();
    effectGain_->setVolume(1.0);
    if (input) input->connect(inputMixer_->nextInput());
    inputMixer_->connect(std::vector<std::shared_ptr<VLInput>>{inputGain_, effectGain_});

    internalEffect_ = AVAudioUnitEffect::create(description);
    au_ = AUWrapper(internalEffect_);
    setAvAudioNode(mixer_->avAudioNode());
    setAvAudioUnit(nullptr);
    // Without a unit the wet branch ends at `effectGain_` and only the dry one reaches the output.
    if (internalEffect_) {
        const auto format = VLSettings::audioFormat();
        // The engine connects only nodes attached to it, so this comes before both connections.
        VLManager::engine()->attach(internalEffect_);
        VLManager::connect(effectGain_->avAudioNode(), internalEffect_, format);
        VLManager::connect(internalEffect_, mixer_->avAudioNode(), 0,
                           static_cast<AVAudioNodeBus>(mixer_->nextInputBus()), format);
    }
}

std::shared_ptr<AVAudioNode> VLCrossfadeWrapper::inputNode() const { return inputMixer_->avAudioNode(); }

void VLCrossfadeWrapper::setDryWetMix(double mix) {
    if (!acceptsWrapperValue(mix, "dryWetMix")) return;
    dryWetMix_ = clampedWrapperValue(mix, 0.0, 1.0);
    // A mix of 0.25 gives the dry branch 0.75 and the wet branch 0.25.
    if (inputGain_) inputGain_->setVolume(1.0 - dryWetMix_);
    if (effectGain_) effectGain_->setVolume(dryWetMix_);
}

void VLCrossfadeWrapper::detach() {
    stop();
    for (const auto& m : {inputMixer_, inputGain_, effectGain_, mixer_})
        if (m) detachFromEngine(m->avAudioNode());
    if (internalEffect_) VLManager::engine()->detach(internalEffect_);
}
