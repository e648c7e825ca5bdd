#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"

#include <memory>
#include <optional>

class AVAudioMixerNode;
class VLDevice;

// The device's audio input as a graph node: a platform mixer fed by the engine's input node,
// whose output volume is the node's volume and doubles as its start and stop switch. Building
// one turns audio input on for the engine facade. Control thread.
class VLMicrophone : public VLNode, public VLToggleable {
public:
    // A microphone connected to the engine's input node with `format`, or with the device
    // format (the standard format at the audio session's rate, two channels) when none is
    // given; null, with a logged error, when no device format can be formed.
    static std::shared_ptr<VLMicrophone> create(std::optional<AVAudioFormat> format = std::nullopt);

    const std::shared_ptr<AVAudioMixerNode>& mixer() const noexcept { return mixer_; }

    double volume() const noexcept { return volume_; }
    // Negative volumes become 0.
    void setVolume(double value);
    double lastKnownVolume() const noexcept { return lastKnownVolume_; }

    // A non-zero volume.
    bool isStarted() const override { return volume_ != 0.0; }
    // Returns to the volume before the last stop (1 when never stopped).
    void start() override;
    // Remembers the volume and mutes the mixer.
    void stop() override;

    // Makes `device` the audio session's input; a failure is logged ("Could not set input
    // device") and not passed on.
    void setDevice(const VLDevice& device);

private:
    explicit VLMicrophone(std::shared_ptr<AVAudioMixerNode> mixer);
    // The format the input device delivers, as the audio session reports it.
    static std::optional<AVAudioFormat> deviceFormat();

    std::shared_ptr<AVAudioMixerNode> mixer_;
    double volume_ = 1;
    double lastKnownVolume_ = 1;
};
