#pragma once

#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_bal.hpp"

#include <atomic>
#include <cstdint>

// The balancer's kernel: scales the signal, sample by sample, so that its short-term power
// follows the comparator's, through the balance follower module.
//
// No parameters. One follower serves all channels: it advances once per channel per frame,
// channel by channel, so the smoothed powers of a stereo pair mix both channels. A stopped
// kernel passes the signal and ignores the comparator. A comparator with fewer channels than
// the signal is read from its last channel; without a comparator the signal is measured
// against silence.
class VLBalancerDSPKernel final : public VLSoundpipeKernel {
public:
    VLBalancerDSPKernel() = default;
    ~VLBalancerDSPKernel() override;

    // Stores the channel count, sets the record's rate and channel count and makes a fresh
    // follower (10 Hz, powers zero). Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void startRamp(AUParameterAddress, AUValue, std::uint32_t) noexcept override {}

    // The cycle's lists: output, signal, comparator. Render thread.
    void setBuffers(AudioBufferList* out, AudioBufferList* in, AudioBufferList* comparator) noexcept {
        outBufferListPtr = out;
        inBufferListPtr = in;
        compBufferListPtr = comparator;
    }

    // Any thread.
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return started.load(std::memory_order_relaxed); }

    AudioBufferList* outBufferListPtr = nullptr;
    AudioBufferList* inBufferListPtr = nullptr;
    int inputChannels = 4;
    AudioBufferList* compBufferListPtr = nullptr;
    sp_bal* bal = nullptr;
    std::atomic<bool> started{true};
};
