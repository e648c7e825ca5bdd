#pragma once

#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamCache.hpp"
#include "framework/Common/Nodes/Playback/VLPlayPoints.hpp"
#include "framework/core/ParameterRamper.hpp"
#include "framework/core/RenderCallbackSlot.hpp"
#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The disk streamer's kernel: plays a mono or stereo WAV file from disk, from an entry point
// to an exit point at a rate that may be negative, then stops with the completion callback or
// loops over the loop region with the loop callback at every wrap. Positions and points count
// frames of the file; each output channel reads its file channel (a mono file feeds every
// channel) interpolated linearly between neighbouring frames.
//
// Parameters: volume (address 4, 0 to 10), ramped. The rate (its sign the direction) is set
// directly.
//
// The file is read by the stream cache's thread; the render thread only reads the frames it
// holds. A frame that is not in memory yet renders as silence and counts as an underrun. Without
// a file the kernel renders silence.
//
// Threads: the points, flags, rate and volume are atomics the control thread writes and the
// render thread reads. Once render resources are allocated the play position belongs to the
// render thread: a start, rewind or seek asked for then is taken up at the next rendered
// stretch. Completion and loop callbacks run on the render thread.
class VLDiskStreamerDSPKernel : public VLSoundpipeKernel, public VLPlayPoints {
public:
    using Callback = RenderCallbackSlot<void()>;
    static constexpr AUParameterAddress kVolumeAddress = 4;

    VLDiskStreamerDSPKernel() = default;
    ~VLDiskStreamerDSPKernel() override;

    // Channel count and output rate, the data record and the rampers at rest. A loaded file
    // stays loaded. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Render thread.
    void setBuffer(AudioBufferList* out) noexcept { outBufferListPtr = out; }
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;

    // Opens the WAV file at `path` and calls the load callback on the calling thread; false,
    // with the current file kept and no callback, for a file that is missing, unreadable, not
    // WAV, or has no or more than two channels. Control thread.
    bool loadFile(const std::string& path);
    // `loadFile` in two steps: opening the file (false as above), then the load callback.
    // Control thread.
    bool openFile(const std::string& path);
    void announceLoad() { loadCompletionHandler.call(); }

    // Any thread.
    void start() noexcept;
    // Stops without a callback and clears the temporary points. Any thread.
    void stop() noexcept;
    // Back to the entry point of the current rate. Any thread.
    void rewind() noexcept;
    // To frame `frame` (not limited). Any thread.
    void seekTo(double frame) noexcept;
    // The position in the current play region, 0 at its start and 1 at its end. Any thread.
    double normalizedPosition() const noexcept;
    // Frames rendered as silence because the file's frames were not in memory. Any thread.
    std::uint64_t underrunCount() const noexcept;
    // Whether frame `frame` of the file is in memory (true without a file or outside it). Any thread.
    bool isFrameResident(std::uint64_t frame) const noexcept;

    std::atomic<std::int64_t> loopPhase{-1};
    std::atomic<float> volume{1.0f};
    std::atomic<float> lastPosition{0.0f};
    std::atomic<bool> loop{false};
    std::atomic<bool> mainPlayComplete{false};
    std::atomic<bool> inLoopPhase{false};
    std::atomic<float> sourceSampleRate{0.0f};
    std::atomic<bool> started{false};
    std::atomic<bool> resetted{false};
    ParameterRamper rateRamper{1.0f};
    ParameterRamper volumeRamper{1.0f};
    Callback completionHandler;
    Callback loadCompletionHandler;
    Callback loopCallback;
    std::atomic<std::uint32_t> ftbl_size{2};
    std::atomic<std::uint64_t> current_size{2};
    std::atomic<double> position{0.0};
    std::atomic<double> rate{1.0};
    AudioBufferList* outBufferListPtr = nullptr;

private:
    enum class Request : int { none, start, rewind, seek };
    void applyStart() noexcept;
    void request(Request what) noexcept;
    void applyRequest() noexcept;
    // Renders up to `count` frames from output frame `at`, none of which reaches an exit, as
    // long as both frames around the position lie in one block in memory; advances `pos`
    // and returns the frames rendered. Render thread.
    std::uint32_t renderRun(VLDiskStreamCache& cache, AudioBufferList& out, std::uint32_t at, std::uint32_t count,
                            std::uint32_t channelCount, double& pos, double step, float gain) noexcept;

    std::unique_ptr<VLDiskStreamCache> cacheOwner_;
    std::atomic<VLDiskStreamCache*> cache_{nullptr};
    std::atomic<Request> request_{Request::none};
    std::atomic<double> seekTarget_{0.0};
    double outputRate_ = 44100.0;
};
