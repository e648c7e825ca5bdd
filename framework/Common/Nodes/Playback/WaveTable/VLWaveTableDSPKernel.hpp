#pragma once

#include "framework/Common/Nodes/Playback/VLPlayPoints.hpp"
#include "framework/core/ParameterRamper.hpp"
#include "framework/core/RenderCallbackSlot.hpp"
#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/soundpipe/sp_tabread.hpp"

#include <atomic>
#include <cstdint>

// The wave-table player's kernel: plays one file held in two tables (left, and right or a
// copy of the left) from an entry point to an exit point at a ramped rate that may be
// negative, then stops with the completion callback or loops over the loop region with the
// loop callback at every wrap. Two table readers read the tables in raw-frame mode without
// wrapping, interpolating linearly.
//
// Parameters: rate (address 4, -10 to 10, 1 is the file's own speed) and volume (address 5,
// 0 to 10), each ramped. Points are frame indices into the file.
//
// Threads: the points, flags and rate are atomics the control thread writes and the render
// thread reads. The play position belongs to the render thread once render resources are
// allocated: a start asked for then is taken up at the next rendered stretch. The tables
// are made once and live as long as the kernel. Callbacks run on the render thread.
class VLWaveTableDSPKernel : public VLSoundpipeKernel, public VLPlayPoints {
public:
    using Callback = RenderCallbackSlot<void()>;

    VLWaveTableDSPKernel() = default;
    ~VLWaveTableDSPKernel() override;

    // Channel count and output rate (the rate every frame's step uses), the data record, the
    // two table readers and the rampers at rest. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Render thread.
    void setBuffer(AudioBufferList* out) noexcept { outBufferListPtr = out; }
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;
    // Three-byte note-on: volume velocity / 127 and a start; note-off: a stop.
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override;

    // Starts from the entry point of the current rate. Any thread.
    void start() noexcept;
    // Stops without a callback and clears the temporary points. Any thread.
    void stop() noexcept;

    // Makes both tables of `size` / 2 frames, once; false when they cannot be made. Control thread.
    bool setupAudioFileTable(std::uint32_t size);
    // Copies `frames` frames of one or two channels into the tables and calls the load
    // callback on the calling thread; false, with nothing changed, without tables, for
    // another channel count or for more frames than the tables hold. Control thread.
    bool loadAudioData(const float* const* channelData, std::uint32_t channelCount, std::uint32_t frames,
                       float sampleRate);
    // The play position in the current play region, 0 at its start and 1 at its end; 0 for
    // a region of equal points or a rate of 0. Any thread.
    double normalizedPosition() const noexcept;
    // Frees the tables and readers (rendering must have ended). Control thread.
    void destroy() noexcept;

    // Control thread writes, render thread reads.
    std::atomic<bool> loop{false};
    std::atomic<float> sourceSampleRate{0.0f};
    std::atomic<bool> resetted{false};
    // The play state; the render thread writes it while render resources are allocated.
    std::atomic<float> volume{1.0f};
    std::atomic<float> lastPosition{0.0f};
    std::atomic<bool> mainPlayComplete{false};
    std::atomic<bool> inLoopPhase{false};
    std::atomic<bool> started{false};
    std::atomic<double> position{0.0};
    std::atomic<double> rate{1.0};
    ParameterRamper rateRamper{1.0f};
    ParameterRamper volumeRamper{1.0f};
    Callback completionHandler;
    Callback loadCompletionHandler;
    Callback loopCallback;
    std::atomic<std::uint32_t> ftbl_size{2};
    std::atomic<std::uint32_t> current_size{2};
    AudioBufferList* outBufferListPtr = nullptr;

private:
    void applyStart() noexcept;
    void bindReaders() noexcept;

    std::atomic<bool> startRequested_{false};
    std::atomic<sp_ftbl*> ftbl1_{nullptr};
    std::atomic<sp_ftbl*> ftbl2_{nullptr};
    sp_tabread* tabread1_ = nullptr;
    sp_tabread* tabread2_ = nullptr;
    double outputRate_ = 44100.0;
};
