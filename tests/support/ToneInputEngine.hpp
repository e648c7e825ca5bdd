#pragma once

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace testkit {

// An offline manual-rendering engine whose input node delivers a sine tone through an input
// block: the microphone without a device or server.
class ToneInputEngine {
public:
    static constexpr AVAudioFrameCount kMaximumFrames = 4096;

    // The engine at `sampleRate` Hz, two channels, its input a sine of `hz` and peak `peak`
    // on every channel. Control thread.
    ToneInputEngine(double sampleRate, double hz, float peak = 0.5f);
    // Stops the engine. Control thread.
    ~ToneInputEngine();
    ToneInputEngine(const ToneInputEngine&) = delete;
    ToneInputEngine& operator=(const ToneInputEngine&) = delete;

    const std::shared_ptr<AVAudioEngine>& engine() const noexcept { return engine_; }
    const AVAudioFormat& format() const noexcept { return format_; }
    // The input's sample at frame `frame`. Any thread.
    float inputSample(std::int64_t frame) const noexcept;

    // Starts the engine when it is not running; false when it refuses.
    bool start();
    // Renders `frames` frames in cycles of `cycle` frames and returns the output's first
    // channel. Calling thread (it renders).
    std::vector<float> render(std::uint32_t frames, std::uint32_t cycle = 512);

private:
    std::shared_ptr<AVAudioEngine> engine_;
    AVAudioFormat format_;
    double hz_;
    float peak_;
    std::shared_ptr<AVAudioPCMBuffer> input_;
    std::shared_ptr<AVAudioPCMBuffer> output_;
    std::int64_t inputFrame_ = 0; // render thread: the next frame the block delivers
};

} // namespace testkit
