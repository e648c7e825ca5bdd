#pragma once

#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ptrack.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The microphone tracker's engine: a tap on the engine's input node hands it the device's
// audio, whose first channel it copies and tracks on the main queue at the device's rate.
//
// Threads: construction, `start`, `stop` and the destructor on the control (main) thread; the
// buffer callback on the tap thread; the tracker runs on the main queue only. `amplitude` and
// `frequency` are read from any thread.
class VLMicrophoneTrackerEngine : public std::enable_shared_from_this<VLMicrophoneTrackerEngine> {
public:
    static constexpr std::uint32_t kBufferFrames = 512;

    // An engine tracking with `hopSize` and `peakCount` (see `sp_ptrack`); out of the
    // tracker's range it tracks nothing and reads 0. Not yet fetching audio.
    static std::shared_ptr<VLMicrophoneTrackerEngine> create(std::uint32_t hopSize = 4096, std::uint32_t peakCount = 20);
    ~VLMicrophoneTrackerEngine();
    VLMicrophoneTrackerEngine(const VLMicrophoneTrackerEngine&) = delete;
    VLMicrophoneTrackerEngine& operator=(const VLMicrophoneTrackerEngine&) = delete;

    // Starts fetching the input node's audio (the tracker follows the input's rate); stops.
    void start();
    void stop();
    bool isFetching() const noexcept { return fetching_; }

    // The buffer callback: copies the first `bufferSize` samples of the first buffer and
    // schedules their tracking on the main queue, which stores the frequency and then the
    // amplitude (0 and 0 for no samples) while the engine lives. Tap thread.
    void microphone(const AudioBufferList* bufferList, std::uint32_t bufferSize, std::uint32_t channelCount);

    float amplitude() const noexcept { return amplitude_.load(std::memory_order_relaxed); }
    float frequency() const noexcept { return frequency_.load(std::memory_order_relaxed); }
    // The rate the tracker runs at. Control thread.
    double sampleRate() const noexcept { return sp_ ? sp_->sr : 0; }

private:
    VLMicrophoneTrackerEngine(std::uint32_t hopSize, std::uint32_t peakCount);
    // A fresh tracker at `rate` Hz. Control thread.
    void setUpTracker(double rate);

    std::uint32_t hopSize_;
    std::uint32_t peakCount_;
    sp_data* sp_ = nullptr;
    sp_ptrack* ptrack_ = nullptr;
    bool fetching_ = false;
    std::atomic<float> amplitude_{0.0f};
    std::atomic<float> frequency_{0.0f};
};
