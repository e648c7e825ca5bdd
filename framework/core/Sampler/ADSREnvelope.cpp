/*
 * Turns a parameter record into a six-segment list and steers the generator through it. `init`
 * builds the list and hands its address to the generator through `reset`; `updateParams` and
 * `release` later edit single entries, and return early unless all six exist. The generator copies
 * a descriptor's values when a segment begins, so a segment already running is not changed by an
 * edit.
 */
#include "framework/core/Sampler/ADSREnvelope.hpp"

namespace VeloraCore {

void ADSREnvelopeParameters::updateSampleRate(float newRate) noexcept {
    // Going from 44100 to 48000 turns 441 steps into 480, both 10 ms.
    if (sampleRateHz > 0.0f) {
        const float ratio = newRate / sampleRateHz;
        attackSamples *= ratio;
        decaySamples *= ratio;
        releaseSamples *= ratio;
    }
    sampleRateHz = newRate;
}

void ADSREnvelope::init(CurvatureType curvature) {
    static ADSREnvelopeParameters defaults;
    const ADSREnvelopeParameters& p = parameters ? *parameters : defaults;
    const CurvatureCoefficients tco = CurvatureCoefficients::of(curvature);
    const double s = p.sustainFraction;
    segments.clear();
    segments.reserve(kSegmentCount);
    segments.push_back({0.0, 0.0, 0.0, -1});                                                   // idle
    segments.push_back({1.0, 0.0, 0.0, static_cast<int>(0.01f * p.sampleRateHz)});             // fade
    segments.push_back({0.0, 1.0, tco.attack, static_cast<int>(p.attackSamples)});             // attack
    segments.push_back({1.0, s, tco.decay, static_cast<int>(p.decaySamples)});                 // decay
    segments.push_back({s, s, 0.0, -1});                                                       // sustain
    segments.push_back({s, 0.0, tco.release, static_cast<int>(p.releaseSamples)});             // release
    reset();
}

void ADSREnvelope::updateParams() noexcept {
    if (parameters == nullptr || static_cast<int>(segments.size()) != kSegmentCount) {
        return;
    }
    const ADSREnvelopeParameters& p = *parameters;
    const double s = p.sustainFraction;
    segments[2].lengthSamples = static_cast<int>(p.attackSamples);
    segments[3].finalValue = s;
    segments[3].lengthSamples = static_cast<int>(p.decaySamples);
    segments[4].initialValue = s;
    segments[4].finalValue = s;
    segments[5].initialValue = s;
    segments[5].lengthSamples = static_cast<int>(p.releaseSamples);
}

void ADSREnvelope::release() noexcept {
    if (static_cast<int>(segments.size()) != kSegmentCount) {
        return;
    }
    const float level = generator.currentLevel();
    // With sustain 0 the stored descriptor runs from 0 to 0, which `advanceToSegment` takes for a
    // constant hold: a note released at 0.5 during its attack would stay there. The present level
    // keeps the segment sloped.
    segments[5].initialValue = level;
    generator.advanceToSegment(5);
}

} // namespace VeloraCore
