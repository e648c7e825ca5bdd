#pragma once

#include "framework/Common/Nodes/Effects/VLOlderEffectKernel.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ptrack.hpp"

#include <atomic>
#include <cstdint>

// The frequency tracker's kernel: passes its input through unchanged and feeds the pitch
// tracker one sample per frame, the mean of the channels, at the rendering rate, so the
// tracked frequency (Hz) and amplitude (RMS) need no scaling. A stopped kernel tracks nothing
// and reads 0 for both. No parameters.
//
// Threads: the tracked values are atomics the render thread writes and any thread reads; the
// hop size and peak count are read by `init` (control thread, not rendering).
class VLFrequencyTrackerDSPKernel final : public VLOlderEffectKernel<0> {
public:
    VLFrequencyTrackerDSPKernel() : VLOlderEffectKernel<0>({}) {}
    ~VLFrequencyTrackerDSPKernel() override;

    // The channel count, the data record at `sampleRate` and a new tracker with the current
    // hop size and peak count (none when they are out of the tracker's range). Control thread,
    // not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Whether `init` made a tracker. Any thread.
    bool hasTracker() const noexcept { return ptrack != nullptr; }

    sp_data* sp = nullptr;
    sp_ptrack* ptrack = nullptr;
    std::atomic<float> trackedAmplitude{0.0f};
    std::atomic<float> trackedFrequency{0.0f};
    std::atomic<std::uint32_t> hopSize{4096};
    std::atomic<std::uint32_t> peakCount{20};
};
