#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>
#include <vector>

class AVAudioMixerNode;

// The summing node: inputs meet on the buses of one platform mixer whose output
// carries one volume and one pan. Started and stopped through its volume.
// Control thread.
class VLMixer : public VLNode, public VLInput, public VLToggleable {
public:
    // A new mixer attached to `VLManager::engine()`: volume 1, pan centre.
    VLMixer();
    // A new mixer with each present input connected on a bus of its own, in order.
    explicit VLMixer(const std::vector<std::shared_ptr<VLNode>>& inputs);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<AVAudioMixerNode>& mixerAU() const { return mixerAU_; }

    // Output gain; values at or below 0 (and NaN) are stored as 0.
    virtual double volume() const { return volume_; }
    virtual void setVolume(double volume);

    // Stereo position, -1 (left) to 1 (right), clamped; a new mixer is at 0, the
    // value its platform mixer has.
    virtual double pan() const { return pan_; }
    virtual void setPan(double pan);

    // The volume `start()` restores; written only by `stop()`.
    double lastKnownVolume() const { return lastKnownVolume_; }

    bool isStarted() const override { return volume() != 0; }
    void start() override;
    void stop() override;

    // Connects an input (absent: nothing) to this mixer at a bus, or at the next
    // input bus when the bus is absent; the input keeps its other connections.
    virtual void connectInput(const std::shared_ptr<VLOutput>& input, std::optional<int> bus);
    virtual void connectInput(const std::shared_ptr<VLOutput>& input) { connectInput(input, std::nullopt); }

    void detach() override;

private:
    std::shared_ptr<AVAudioMixerNode> mixerAU_;
    double volume_ = 1.0;
    double pan_ = 0.0;
    double lastKnownVolume_ = 1.0;
};
