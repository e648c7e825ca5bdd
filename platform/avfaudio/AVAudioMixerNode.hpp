#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"

#include <atomic>

// A node that sums any number of inputs, then applies an output volume and a
// stereo pan. Its input buses grow when a bus at or past the current count is
// connected.
//
// Pan law: for a stereo output the side the signal moves away from follows an
// equal-power curve, cos(|pan| * pi / 2), and the other side stays at unity, so
// the centre is transparent and full pan silences one side. A one-channel input
// feeds both output channels; a two-channel input into a one-channel output is
// averaged.
class AVAudioMixerNode : public AVAudioNode {
public:
    AVAudioMixerNode();

    // Output gain, 0 and above (negative values are stored as 0). Any thread.
    float outputVolume() const noexcept { return outputVolume_.load(std::memory_order_relaxed); }
    void setOutputVolume(float volume) noexcept;

    // Stereo position, -1 (left) to 1 (right), clamped. Any thread.
    float pan() const noexcept { return pan_.load(std::memory_order_relaxed); }
    void setPan(float pan) noexcept;

    // The lowest input bus without a connection. Control thread.
    AVAudioNodeBus nextAvailableInputBus() const;

    // Input buses the mixer has; at least one. Control thread.
    AVAudioNodeBus numberOfInputs() const override { return inputCount_; }

    std::string description() const override { return "AVAudioMixerNode"; }

    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override;

private:
    friend class AVAudioEngine;
    // Called by the engine when a bus at or past the count is connected. Control thread.
    void growInputs(AVAudioNodeBus count) { if (count > inputCount_) inputCount_ = count; }

    std::atomic<float> outputVolume_{1.0f};
    std::atomic<float> pan_{0.0f};
    AVAudioNodeBus inputCount_ = 1;
};
