#pragma once

#include "framework/core/VLDSPKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_rms.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The amplitude tracker's kernel: passes its input unchanged and measures it, per buffer, on
// channels 0 (left) and 1 (right); further channels pass unmeasured.
//
// Settings (written from the control thread, read at the next buffer):
// - half-power point of the RMS followers, Hz (10);
// - threshold of the callback (1);
// - mode raw value: 0 the buffer's last RMS value, 1 its largest RMS value, 2 its largest
//   absolute sample (0).
// After each buffer, with m the mean of the two levels: m above 1.05 x threshold while below
// calls the callback with true; m under 0.95 x threshold while above calls it with false. A
// stopped kernel stores 0 as both levels. No parameter events; ramps are ignored.
class VLAmplitudeTrackerDSPKernel final : public VLDSPKernel {
public:
    // Called on the render thread with true on a rise above the threshold, false on a fall
    // below it; it must not block.
    using ThresholdCallback = std::function<void(bool)>;

    VLAmplitudeTrackerDSPKernel() = default;
    ~VLAmplitudeTrackerDSPKernel() override;

    // Stores the settings, makes the data record when there is none and new followers at the
    // current half-power point. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Frees both followers. Control thread, not rendering.
    void destroyFollowers() noexcept;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // A buffer of `frameCount` silent frames the engine leaves out: the levels and the
    // callback as `process` would give them for silent input; no buffer is touched.
    void skip(std::uint32_t frameCount) noexcept;
    void startRamp(AUParameterAddress, AUValue, std::uint32_t) noexcept override {}

    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        inBufferListPtr = in;
        outBufferListPtr = out;
    }

    // Any thread.
    void setHalfPowerPoint(float hz) noexcept { halfPowerPoint.store(hz, std::memory_order_relaxed); }
    void setThreshold(float value) noexcept { threshold.store(value, std::memory_order_relaxed); }
    void setMode(std::int32_t rawValue) noexcept { mode.store(rawValue, std::memory_order_relaxed); }
    void start() noexcept { started.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started.store(false, std::memory_order_relaxed); }

    // Publishes a new callback (empty: none). The callbacks it replaces are kept until the
    // kernel is destroyed, since a buffer in progress may still call one. Control thread.
    void setThresholdCallback(ThresholdCallback callback);

    sp_data* sp = nullptr;
    AudioBufferList* outBufferListPtr = nullptr;
    AudioBufferList* inBufferListPtr = nullptr;
    sp_rms* leftRMS = nullptr;
    sp_rms* rightRMS = nullptr;
    std::atomic<float> threshold{1.0f};
    std::atomic<float> halfPowerPoint{10.0f};
    std::atomic<bool> started{true};
    // Set up for rendering: true from an allocation of render resources to the next release.
    std::atomic<bool> resetted{false};
    std::atomic<float> leftAmplitude{0.0f};
    std::atomic<float> rightAmplitude{0.0f};
    // Render thread.
    bool isAboveThreshold = false;
    std::atomic<std::int32_t> mode{0};
    std::atomic<const ThresholdCallback*> thresholdCallback{nullptr};

private:
    // Measures `measuredChannels` (at most 2) sources, a null one silent, and calls the
    // callback at a crossing. Render thread.
    void track(const float* const sources[2], std::uint32_t measuredChannels, std::uint32_t frameCount) noexcept;

    // Every callback ever published, so none is freed while the render thread may call it.
    std::vector<std::unique_ptr<const ThresholdCallback>> callbacks_;
};
