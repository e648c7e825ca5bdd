#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"

#include <atomic>

// A point in the environment's space, metres.
struct AVAudio3DPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const AVAudio3DPoint&) const = default;
};

// The platform's environment node: a mono source on input bus 0, placed at the origin, heard
// by a listener at `listenerPosition` who faces -z with +y up, on a stereo output.
//
// The source's azimuth around the listener sets an equal-power pan (straight ahead and
// straight behind are centre, full left and right at ±90°); beyond 1 m the level falls as
// 1 / distance. A position with a coordinate that is not finite is ignored. The position is
// an atomic the render thread reads once per cycle. Control thread unless noted.
class AVAudioEnvironmentNode : public AVAudioNode {
public:
    AVAudio3DPoint listenerPosition() const noexcept;
    void setListenerPosition(AVAudio3DPoint position) noexcept;

    std::string description() const override { return "AVAudioEnvironmentNode"; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override;

    // The left and right gains for a listener at `position`. Any thread.
    static void gains(AVAudio3DPoint position, float& left, float& right) noexcept;

protected:
    std::optional<AVAudioFormat> naturalOutputFormat() const override;

private:
    std::atomic<float> x_{0.0f}, y_{0.0f}, z_{0.0f};
};
