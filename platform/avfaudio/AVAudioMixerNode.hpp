#pragma once

#include "platform/avfaudio/AVAudioNode.hpp"

#include <atomic>
#include <memory>
#include <vector>

namespace platform {
class Resampler;
}

// A node that sums any number of inputs, then applies an output volume and a
// stereo pan. Its input buses grow when a bus at or past the current count is
// connected.
//
// Pan law: for a stereo output the side the signal moves away from follows an
// equal-power curve, cos(|pan| * pi / 2), and the other side stays at unity, so
// the centre is transparent and full pan silences one side. A one-channel input
// feeds both output channels; a two-channel input into a one-channel output is
// averaged.
//
// Rate conversion: an input connected with another sample rate than the engine's, from
// a source served on demand (a player node), is converted to the engine's rate with
// platform::Resampler: the mixer pulls about inputRate / outputRate frames per frame it
// renders and keeps what the converter leaves for the next cycle. An input of another
// rate that cannot be pulled that way plays at the engine's rate unconverted.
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
    // A sum without state: silent inputs give silence at once.
    AVAudioFrameCount tailFrames(double) const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    AVAudioFrameCount silentInputTail(double) const noexcept override { return 0; }
    // Silent inputs give silence and leave nothing behind (a group holds no source served on demand).
    bool rests() const noexcept override { return true; }
    // Whether the last `render` wrote silence: no input sounded, or the volume was 0. Render thread.
    bool renderedSilence() const noexcept { return renderedSilence_; }
    bool rendersOnDemand() const noexcept override { return true; }
    bool pullsOnDemand() const noexcept override { return true; }
    void renderOnDemand(const RenderCycle& cycle, AVAudioFrameCount frames, AudioBufferList& output) noexcept override;
    bool allocateRenderResources(const RenderSetup& setup) override;
    void deallocateRenderResources() override;
    void reset() override;

    ~AVAudioMixerNode() override;

private:
    // An input bus's pulled and converted frames.
    struct Bus {
        std::uint32_t channels = 0;
        std::unique_ptr<platform::Resampler> resampler; // null: same rate
        std::vector<float> pulled;    // input frames, channel c at [c * pulledRoom]
        std::size_t pulledRoom = 0;
        std::size_t held = 0;         // pulled frames not yet converted
        std::vector<float> converted; // output-rate frames, channel c at [c * maximumFrames]
    };

    void mix(const RenderCycle& cycle, AVAudioFrameCount frames, AVAudioFrameCount offset,
             const AudioBufferList& output) noexcept;
    bool pullBus(const RenderCycle& cycle, AVAudioNodeBus bus, AVAudioFrameCount frames,
                 AudioBufferList& list) noexcept;

    friend class AVAudioEngine;
    // Called by the engine when a bus at or past the count is connected. Control thread.
    void growInputs(AVAudioNodeBus count) { if (count > inputCount_) inputCount_ = count; }

    std::atomic<float> outputVolume_{1.0f};
    std::atomic<float> pan_{0.0f};
    AVAudioNodeBus inputCount_ = 1;
    std::vector<Bus> buses_;
    AVAudioFrameCount maximumFrames_ = 0;
    bool renderedSilence_ = false; // render thread
    bool mixedSilence_ = false;    // render thread: the last `mix`
};
