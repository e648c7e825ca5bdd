/*
 * Switches a microphone on and off purely through the volume of its mixer. `create` wires the
 * engine's input node into that mixer, and from then on `start` and `stop` exchange `volume_` with
 * `lastKnownVolume_` while the connection stays in place.
 */
#include "framework/Common/Nodes/Input/VLMicrophone.hpp"

#include "framework/Common/Internals/VLDevice.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

#include <algorithm>

VLMicrophone::VLMicrophone(std::shared_ptr<AVAudioMixerNode> mixer) : mixer_(std::move(mixer)) {}

std::optional<AVAudioFormat> VLMicrophone::deviceFormat() {
    if (VLSettings::audioInputEnabled()) (void)VLManager::engine()->inputNode();
    // Input formats carry no channel layout here: the device format is the standard one at
    // the session's rate.
    return AVAudioFormat::standardFormat(AVAudioSession::sharedInstance()->sampleRate(), 2);
}

std::shared_ptr<VLMicrophone> VLMicrophone::create(std::optional<AVAudioFormat> format) {
    std::shared_ptr<VLMicrophone> node(new VLMicrophone(std::make_shared<AVAudioMixerNode>()));
    const auto device = deviceFormat();
    if (!device) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                "Error! Cannot unwrap format for device. Can't init the mic.");
        // Leaving here happens before audio input is enabled and before the engine is touched, so
        // a failed creation leaves neither changed.
        return nullptr;
    }
    node->setAvAudioNode(node->mixer_);
    VLSettings::setAudioInputEnabled(true);
    const auto engine = VLManager::engine();
    // The mixer has to be attached before it is connected, since the engine only connects nodes it
    // holds.
    engine->attach(node->avAudioNode());
    engine->connect(engine->inputNode(), node->avAudioNode(), format ? format : device);
    return node;
}

void VLMicrophone::setVolume(double value) {
    volume_ = value > 0.0 ? value : 0.0; // negative and NaN volumes become 0
    mixer_->setOutputVolume(static_cast<float>(volume_));
}

// Does nothing while the volume is above 0. After `setVolume(0)` without a `stop`, it returns to
// the volume saved by an earlier `stop`, or to 1.
void VLMicrophone::start() {
    if (!isStarted()) setVolume(lastKnownVolume_);
}

void VLMicrophone::stop() {
    // A second stop must not get past this check, or it would save 0: with volume 0.7, the first
    // stop saves 0.7 and `start` can bring it back.
    if (!isStarted()) return;
    lastKnownVolume_ = volume_;
    setVolume(0);
}

void VLMicrophone::setDevice(const VLDevice& device) {
    if (!VLManager::setInputDevice(device)) VLLogTo(VLLogCategory::general(), OSLogType::error, "Could not set input device");
}
