#pragma once

#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTrackerDSPKernel.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectAudioUnit.hpp"

#include <cstdint>

// The frequency tracker's unit: one input bus of up to 8 channels, an empty parameter tree,
// and the kernel that tracks the input while passing it on.
class VLFrequencyTrackerAudioUnit final : public VLOlderEffectAudioUnit<VLFrequencyTrackerDSPKernel, 0> {
public:
    // The latest estimates. Any thread.
    float amplitude() const noexcept { return kernel_.trackedAmplitude.load(std::memory_order_relaxed); }
    float frequency() const noexcept { return kernel_.trackedFrequency.load(std::memory_order_relaxed); }
    // Take effect at the next allocation of render resources. Any thread.
    void setHopSize(std::uint32_t value) noexcept { kernel_.hopSize.store(value); }
    void setPeakCount(std::uint32_t value) noexcept { kernel_.peakCount.store(value); }

protected:
    std::array<VLOlderEffectParameter, 0> parameterRows() const override { return {}; }

private:
    friend class AUAudioUnit;
    using VLOlderEffectAudioUnit::VLOlderEffectAudioUnit;
};
