/*
 * Simulates a moving source by moving the listener the opposite way. Inputs are summed in a mixer
 * that feeds the environment node, and each later coordinate change goes through `setCoordinate`,
 * which keeps the listener position and the stored coordinate in step.
 */
#include "framework/Common/Nodes/Mixing/3DPanner/VL3DPanner.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

#include <cmath>
#include <string>

VL3DPanner::VL3DPanner(const std::shared_ptr<VLNode>& input, double x, double y, double z)
    : VLNode(std::make_shared<AVAudioEnvironmentNode>(), true), x_(x), y_(y), z_(z),
      inputMixer_(std::make_shared<VLMixer>()) {
    environmentNode_ = std::static_pointer_cast<AVAudioEnvironmentNode>(avAudioNode());
    if (input) input->connect(inputMixer_->nextInput());
    // The environment node spatialises only mono inputs; a stereo connection would pass through
    // without being placed.
    const auto mono = AVAudioFormat::standardFormat(VLSettings::audioFormat().sampleRate(), 1);
    VLManager::connect(inputMixer_->avAudioNode(), environmentNode_, 0, 0, mono);
    environmentNode_->setListenerPosition(
        {static_cast<float>(-x_), static_cast<float>(-y_), static_cast<float>(-z_)});
}

void VL3DPanner::setCoordinate(double& field, double value, int index, const char* name) {
    if (!std::isfinite(value)) {
        VLLog(std::string("Error: refused a value that is not finite for ") + name);
        return;
    }
    // The position is read back first so that the other two axes keep their values: `setX(2)`
    // changes the listener's x to -2 and leaves y and z alone.
    AVAudio3DPoint listener = environmentNode_->listenerPosition();
    float* coordinates[] = {&listener.x, &listener.y, &listener.z};
    *coordinates[index] = static_cast<float>(-value);
    environmentNode_->setListenerPosition(listener);
    field = value;
}

void VL3DPanner::detach() {
    for (const auto& node : {std::static_pointer_cast<AVAudioNode>(environmentNode_), inputMixer_->avAudioNode()})
        if (node && node->engine()) VLManager::engine()->detach(node);
}
