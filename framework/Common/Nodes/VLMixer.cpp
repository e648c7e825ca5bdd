/*
 * Wraps one platform mixer and uses its output gain as the on/off state, so zero volume means
 * stopped. Stopping saves the volume before writing 0, and starting writes the saved value back.
 * Inputs are wired from their own side: each one is handed a connection point on this mixer.
 */
#include "framework/Common/Nodes/VLMixer.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <cmath>

VLMixer::VLMixer() : VLNode(std::make_shared<AVAudioMixerNode>(), true) {
    mixerAU_ = std::static_pointer_cast<AVAudioMixerNode>(avAudioNode());
}

VLMixer::VLMixer(const std::vector<std::shared_ptr<VLNode>>& inputs) : VLMixer() {
    for (const auto& input : inputs) {
        if (!input) continue;
        // Connect by point: the mixer cannot hand out a reference to itself while it is built.
        input->VLOutput::connect(AVAudioConnectionPoint(mixerAU_, static_cast<AVAudioNodeBus>(nextInputBus())));
    }
}

void VLMixer::setVolume(double volume) {
    volume_ = volume > 0 ? volume : 0.0;
    mixerAU_->setOutputVolume(static_cast<float>(volume_));
}

void VLMixer::setPan(double pan) {
    // NaN fails both comparisons below and would otherwise be stored and passed to the mixer.
    if (std::isnan(pan)) pan = 0.0;
    pan_ = pan > 1 ? 1.0 : (pan <= -1 ? -1.0 : pan);
    mixerAU_->setPan(static_cast<float>(pan_));
}

void VLMixer::start() {
    // A volume set to 0 by hand also counts as stopped but leaves the saved volume alone, so start
    // then returns to the volume of the last stop, or to 1.
    if (!isStarted()) setVolume(lastKnownVolume_);
}

void VLMixer::stop() {
    if (isStarted()) {
        lastKnownVolume_ = volume();
        setVolume(0);
    }
}

void VLMixer::connectInput(const std::shared_ptr<VLOutput>& input, std::optional<int> bus) {
    if (!input) return;
    const int b = bus ? *bus : nextInputBus();
    if (b < 0) return;
    input->connect(AVAudioConnectionPoint(mixerAU_, static_cast<AVAudioNodeBus>(b)));
}


void VLMixer::detach() {
    auto node = avAudioUnitOrNode();
    if (node && node->engine()) VLManager::engine()->detach(node);
}
