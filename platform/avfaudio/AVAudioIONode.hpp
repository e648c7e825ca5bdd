#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"

#include <atomic>
#include <functional>

// The engine's output node: whatever feeds its input bus 0 is what the engine
// renders to the device or to the manual-rendering caller.
class AVAudioOutputNode : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 1; }
    AVAudioNodeBus numberOfOutputs() const override { return 0; }
    std::string description() const override { return "AVAudioOutputNode"; }
};

// The engine's input node: the device's input in device mode, or the frames an
// input block supplies in manual rendering mode; silence when neither exists.
class AVAudioInputNode : public AVAudioNode {
public:
    // Supplies `frameCount` frames of input for one cycle, or nullptr when none
    // are available (the cycle then ends with insufficient data). Render thread;
    // must not allocate.
    using InputBlock = std::function<const AudioBufferList*(AVAudioFrameCount frameCount)>;

    AVAudioNodeBus numberOfInputs() const override { return 0; }
    std::string description() const override { return "AVAudioInputNode"; }

    // Sets the block that supplies input in manual rendering mode (null clears
    // it); the format is the one the block's frames have. Control thread, engine stopped.
    bool setManualRenderingInputPCMFormat(std::optional<AVAudioFormat> format, InputBlock block);

    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override;

protected:
    std::optional<AVAudioFormat> naturalOutputFormat() const override { return inputFormat_; }

private:
    friend class AVAudioEngine;
    // True when the input block gave no frames since the flag was last taken. Render thread.
    bool takeStarved() noexcept { return starved_.exchange(false, std::memory_order_relaxed); }

    std::optional<AVAudioFormat> inputFormat_;
    InputBlock block_;
    const AudioBufferList* deviceInput_ = nullptr; // render thread only: this cycle's recorded frames
    std::atomic<bool> starved_{false};
};
