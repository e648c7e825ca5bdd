#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

class AVAudioMixerNode;

// The device's audio input as a node: the engine's input node feeds a platform
// mixer this node owns, which is the node's output, with a volume and start and
// stop by volume. While any stereo input exists the settings' audio input is on;
// destroying the last one switches it off. Control thread.
class VLStereoInput : public VLNode, public VLToggleable {
public:
    VLStereoInput();
    ~VLStereoInput() override;

    const std::shared_ptr<AVAudioMixerNode>& mixer() const { return mixer_; }

    // Output gain; values below 0 (and NaN) are stored as 0.
    virtual double volume() const { return volume_; }
    virtual void setVolume(double volume);
    double lastKnownVolume() const { return lastKnownVolume_; }

    bool isStarted() const override { return volume() != 0; }
    void start() override;
    void stop() override;

    // Number of stereo inputs alive in the process. Control thread.
    static int liveCount();

private:
    std::shared_ptr<AVAudioMixerNode> mixer_;
    double volume_ = 1.0;
    double lastKnownVolume_ = 1.0;
};
