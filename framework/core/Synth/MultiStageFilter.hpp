#pragma once

#include "framework/core/Synth/ResonantLowPassFilter.hpp"

#include <array>

namespace VeloraCore {

// Up to four `ResonantLowPassFilter` sections in cascade, all with the same cutoff and resonance; no section
// passes the input through unchanged.
//
// `init` and `setStages` run on a control thread (or the render thread between samples); `setParameters`
// and `process` on the render thread, allocation-free.
class MultiStageFilter {
public:
    static constexpr int kMaxStages = 4;

    // Four sections at 44100 Hz, one in use.
    MultiStageFilter();

    // Every section at `rate`, cleared. Control thread.
    void init(double rate) noexcept;
    // Sections in use, clamped to 0 … 4; added sections take the first one's last settings. Any thread
    // that owns the filter.
    void setStages(int count) noexcept;
    // Render thread.
    void setParameters(double cutoffHz, double resLinear) noexcept;

    // One sample through the sections in use. Render thread.
    float process(float input) noexcept {
        float x = input;
        for (int i = 0; i < stageCount; ++i) {
            x = stages[static_cast<std::size_t>(i)].process(x);
        }
        return x;
    }

    int stageCount = 1;
    std::array<ResonantLowPassFilter, kMaxStages> stages;
};

} // namespace VeloraCore
