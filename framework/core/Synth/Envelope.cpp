/*
 * Turns a list of segments into a target, an increment and a count of steps. `start`, `release`
 * and `restart` all go through `enter`, differing in the segment chosen and in whether the level
 * jumps to its initial value. An index outside the list leaves the envelope as it was.
 */
#include "framework/core/Synth/Envelope.hpp"

namespace VeloraCore {

void EnvelopeParameters::init(float rate, int count, const EnvelopeSegmentParameters* list, int second, int start,
                              int release) noexcept {
    sampleRateHz = rate;
    segmentCount = count;
    segments = list;
    secondIndex = second;
    startSegment = start;
    releaseSegment = release < 0 ? count - 1 : release;
}

void Envelope::init(const EnvelopeParameters* p) noexcept {
    parameters = p;
    reset();
}

const EnvelopeSegmentParameters* Envelope::segment(int index) const noexcept {
    if (parameters == nullptr || parameters->segments == nullptr || index < 0 || index >= parameters->segmentCount) {
        return nullptr;
    }
    return &parameters->segments[index];
}

void Envelope::reset() noexcept {
    // Without a valid start segment the idle level is 0.
    const EnvelopeSegmentParameters* s = segment(parameters != nullptr ? parameters->startSegment : 0);
    currentValue = targetValue = s != nullptr ? s->initialLevel : 0.0f;
    increment = 0.0f;
    stepsRemaining = 0;
    segmentIndex = -1;
}

void Envelope::enter(int index, bool fromInitialLevel) noexcept {
    const EnvelopeSegmentParameters* s = segment(index);
    if (s == nullptr) {
        return;
    }
    segmentIndex = index;
    const float steps = s->seconds * parameters->sampleRateHz;
    // The cap keeps the conversion within int range; a zero, negative or NaN length gives 0 steps,
    // which jumps straight to the final level.
    stepsRemaining = steps > 0.0f ? static_cast<int>(steps < 2e9f ? steps : 2e9f) : 0;
    targetValue = s->finalLevel;
    if (stepsRemaining > 0) {
        if (fromInitialLevel) {
            currentValue = s->initialLevel;
        }
        // A fall from 1 to 0 in 0.5 s at 100 steps per second takes 50 steps of −0.02.
        increment = (targetValue - currentValue) / static_cast<float>(stepsRemaining);
    } else {
        currentValue = targetValue;
        increment = 0.0f;
    }
}

void Envelope::start() noexcept { enter(parameters != nullptr ? parameters->startSegment : 0, true); }

void Envelope::release() noexcept { enter(parameters != nullptr ? parameters->releaseSegment : 0, false); }

void Envelope::restart() noexcept { enter(0, false); }

} // namespace VeloraCore
