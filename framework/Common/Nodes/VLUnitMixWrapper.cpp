/*
 * Builds a node around an effect unit and lets the toggle base mute it through the unit's own mix
 * parameter.
 */
#include "framework/Common/Nodes/VLUnitMixWrapper.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"

// The node base is built first, so avAudioUnit() is ready when au_ is set. mixName is kept as a
// bare pointer and must outlive the wrapper.
VLUnitMixWrapper::VLUnitMixWrapper(const std::shared_ptr<VLNode>& input, const AudioComponentDescription& description,
                                   double lastKnownMix, AudioUnitParameterID mixId, const char* mixName, double mix)
    : VLNode(AVAudioUnitEffect::create(description), true, UnitTag{}), VLMixToggle(lastKnownMix),
      au_(std::static_pointer_cast<AVAudioUnit>(avAudioUnit())), mixId_(mixId), mixName_(mixName), mix_(mix) {
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input && avAudioUnit()) input->VLOutput::connect(AVAudioConnectionPoint(avAudioUnit(), 0));
}

void VLUnitMixWrapper::detach() {
    // Saves the mix before detaching, so a later start() can restore it.
    stop();
    auto node = avAudioUnitOrNode();
    if (node && node->engine()) VLManager::engine()->detach(node);
}
