/*
 * Passes rate and settings on to the cascaded sections.
 */
#include "framework/core/Synth/MultiStageFilter.hpp"

#include <algorithm>

namespace VeloraCore {

MultiStageFilter::MultiStageFilter() { init(44100.0); }

void MultiStageFilter::init(double rate) noexcept {
    for (ResonantLowPassFilter& stage : stages) {
        stage.init(rate);
    }
}

void MultiStageFilter::setStages(int count) noexcept {
    stageCount = std::clamp(count, 0, kMaxStages);
    // `setParameters` skips sections out of use, so added ones copy the first. Just after `init`
    // both values are −1 and the call changes nothing.
    for (int i = 1; i < stageCount; ++i) {
        stages[static_cast<std::size_t>(i)].setParameters(stages[0].lastCutoffHz, stages[0].lastResonance);
    }
}

void MultiStageFilter::setParameters(double cutoffHz, double resLinear) noexcept {
    for (int i = 0; i < stageCount; ++i) {
        stages[static_cast<std::size_t>(i)].setParameters(cutoffHz, resLinear);
    }
}

} // namespace VeloraCore
