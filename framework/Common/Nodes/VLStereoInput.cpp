/*
 * Feeds the engine's input node into a mixer owned by this object and uses the mixer's volume to
 * start and stop it. A process-wide count of live objects decides when the audio input setting
 * goes off again.
 */
#include "framework/Common/Nodes/VLStereoInput.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLPlatformNode.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <atomic>

namespace {
std::atomic<int> gLiveStereoInputs{0};
}

VLStereoInput::VLStereoInput() : mixer_(std::make_shared<AVAudioMixerNode>()) {
    setAvAudioNode(mixer_);
    VLSettings::setAudioInputEnabled(true);
    gLiveStereoInputs.fetch_add(1);
    auto input = VLManager::engine()->inputNode();
    // setAvAudioNode only stores the mixer, so it is normally in no engine yet and takes bus 0.
    const AVAudioNodeBus bus = mixer_->engine() ? mixer_->nextAvailableInputBus() : 0;
    VLPlatformNode::of(input)->connect(AVAudioConnectionPoint(mixer_, bus));
}

// fetch_sub returns the count before the subtraction: with two inputs alive, the first destruction
// sees 2 and leaves the setting on, the second sees 1.
VLStereoInput::~VLStereoInput() {
    // The flag follows the inputs that exist: another stereo input keeps it on.
    if (gLiveStereoInputs.fetch_sub(1) == 1) VLSettings::setAudioInputEnabled(false);
}

int VLStereoInput::liveCount() { return gLiveStereoInputs.load(); }

void VLStereoInput::setVolume(double volume) {
    volume_ = volume > 0 ? volume : 0.0;
    mixer_->setOutputVolume(static_cast<float>(volume_));
}

void VLStereoInput::start() {
    if (!isStarted()) setVolume(lastKnownVolume_);
}

void VLStereoInput::stop() {
    if (isStarted()) {
        lastKnownVolume_ = volume();
        setVolume(0);
    }
}
