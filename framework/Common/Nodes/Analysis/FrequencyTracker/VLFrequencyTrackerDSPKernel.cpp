/*
 * Mixes each input frame to one sample for the pitch tracker, publishes the resulting estimates
 * once per buffer, and copies the audio on. `init` has to run before `process`, since it makes the
 * tracker; without one, `process` reports 0 and still passes the audio.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTrackerDSPKernel.hpp"

#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLTrackerSettings.hpp"

#include <algorithm>
#include <cstring>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

VLFrequencyTrackerDSPKernel::~VLFrequencyTrackerDSPKernel() {
    sp_ptrack_destroy(&ptrack);
    sp_destroy(&sp);
}

void VLFrequencyTrackerDSPKernel::init(int channelCount, double rate) noexcept {
    VLDSPKernel::init(channelCount, rate);
    if (!sp) sp_create(&sp);
    // The old estimates belong to the tracker about to be replaced.
    trackedAmplitude.store(0.0f);
    trackedFrequency.store(0.0f);
    if (sp) {
        // The data record gets the new rate before the tracker is made with it.
        sp->sr = static_cast<int>(rate);
        sp->nchan = channelCount;
    }
    VLTrackerSettings::renewTracker(sp, &ptrack, hopSize.load(), peakCount.load());
}

void VLFrequencyTrackerDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const std::uint32_t channelCount = channelsPresent(static_cast<std::uint32_t>(std::max(channels, 0)));
    if (frameCount == 0 || channelCount == 0) return;
    const AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (isStarted() && ptrack) {
        // The mean of the channels: 0.5 and 0.1 give 0.6 x 0.5 = 0.3, while 0.4 and -0.4 cancel to
        // 0.
        const float scale = 1.0f / static_cast<float>(channelCount);
        SPFLOAT frequency = 0.0f, amplitude = 0.0f;
        for (std::uint32_t i = 0; i < frameCount; ++i) {
            float sum = 0.0f;
            for (std::uint32_t c = 0; c < channelCount; ++c) sum += in->channel(c)[bufferOffset + i];
            const SPFLOAT mean = sum * scale;
            sp_ptrack_compute(sp, ptrack, &mean, &frequency, &amplitude);
        }
        // Stored after the loop, so readers see only what the buffer's last sample left.
        trackedFrequency.store(frequency, relaxed);
        trackedAmplitude.store(amplitude, relaxed);
    } else {
        trackedFrequency.store(0.0f, relaxed);
        trackedAmplitude.store(0.0f, relaxed);
    }
    // The audio passes unchanged.
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        // In-place rendering gives the same pointer twice, and `memcpy` does not allow overlapping
        // regions.
        if (src != dst) std::memcpy(dst, src, frameCount * sizeof(float));
    }
}
