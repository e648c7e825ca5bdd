#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioEnvironmentNode.hpp"

#include <memory>

// Places its input in space through the platform's environment node: the input is summed by
// an input mixer and reaches the environment as one channel; the source stays at the origin
// and a position (x, y, z) moves the listener to (-x, -y, -z). Coordinates are not clamped; a
// value that is not finite is refused with a logged error. Not toggleable. Control thread.
class VL3DPanner : public VLNode, public VLInput {
public:
    explicit VL3DPanner(const std::shared_ptr<VLNode>& input = nullptr, double x = 0, double y = 0, double z = 0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    // The input mixer's platform node.
    std::shared_ptr<AVAudioNode> inputNode() const override { return inputMixer_->avAudioNode(); }

    const std::shared_ptr<AVAudioEnvironmentNode>& environmentNode() const noexcept { return environmentNode_; }
    const std::shared_ptr<VLMixer>& inputMixer() const noexcept { return inputMixer_; }

    double x() const { return x_; }
    void setX(double value) { setCoordinate(x_, value, 0, "x"); }
    double y() const { return y_; }
    void setY(double value) { setCoordinate(y_, value, 1, "y"); }
    double z() const { return z_; }
    void setZ(double value) { setCoordinate(z_, value, 2, "z"); }

    // The environment node, then the input mixer, leave the engine where they belong to one.
    void detach() override;

private:
    void setCoordinate(double& field, double value, int index, const char* name);

    std::shared_ptr<AVAudioEnvironmentNode> environmentNode_;
    double x_, y_, z_;
    std::shared_ptr<VLMixer> inputMixer_;
};
