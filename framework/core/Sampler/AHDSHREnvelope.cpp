/*
 * Builds and edits the eight-segment list behind an envelope that also holds after the attack and
 * before the release. The parameter record supplies lengths and sustain level, `init` lays them
 * out in playing order, and the generator walks the list by index. `release` overwrites the last
 * two entries with the level of the moment, so it must do so before it moves the generator.
 */
#include "framework/core/Sampler/AHDSHREnvelope.hpp"

namespace VeloraCore {

void AHDSHREnvelopeParameters::updateSampleRate(float newRate) noexcept {
    if (sampleRateHz > 0.0f) {
        const float ratio = newRate / sampleRateHz;
        attackSamples *= ratio;
        holdSamples *= ratio;
        decaySamples *= ratio;
        releaseHoldSamples *= ratio;
        releaseSamples *= ratio;
    }
    sampleRateHz = newRate;
}

void AHDSHREnvelope::init(CurvatureType curvature) {
    static AHDSHREnvelopeParameters defaults;
    const AHDSHREnvelopeParameters& p = parameters ? *parameters : defaults;
    const CurvatureCoefficients tco = CurvatureCoefficients::of(curvature);
    const double s = p.sustainFraction;
    segments.clear();
    segments.reserve(kSegmentCount);
    segments.push_back({0.0, 0.0, 0.0, -1});                                             // idle
    segments.push_back({1.0, 0.0, 0.0, static_cast<int>(0.01f * p.sampleRateHz)});       // fade
    // The cast truncates, so an attack shorter than one step becomes 0; `start` then skips it and
    // begins with the hold at 1.0.
    segments.push_back({0.0, 1.0, tco.attack, static_cast<int>(p.attackSamples)});       // attack
    segments.push_back({1.0, 1.0, 0.0, static_cast<int>(p.holdSamples)});                // hold
    segments.push_back({1.0, s, tco.decay, static_cast<int>(p.decaySamples)});           // decay
    segments.push_back({s, s, 0.0, -1});                                                 // sustain
    segments.push_back({s, s, 0.0, static_cast<int>(p.releaseHoldSamples)});             // release-hold
    segments.push_back({s, 0.0, tco.release, static_cast<int>(p.releaseSamples)});       // release
    // The generator keeps a pointer to this object's own `segments`, so a copied or moved envelope
    // needs a `reset` of its own before it is stepped.
    reset();
}

void AHDSHREnvelope::updateParams() noexcept {
    if (parameters == nullptr || static_cast<int>(segments.size()) != kSegmentCount) {
        return;
    }
    const AHDSHREnvelopeParameters& p = *parameters;
    const double s = p.sustainFraction;
    segments[2].lengthSamples = static_cast<int>(p.attackSamples);
    segments[3].initialValue = 1.0;
    segments[3].finalValue = 1.0;
    segments[3].lengthSamples = static_cast<int>(p.holdSamples);
    segments[4].finalValue = s;
    segments[4].lengthSamples = static_cast<int>(p.decaySamples);
    segments[5].initialValue = s;
    segments[5].finalValue = s;
    segments[6].initialValue = s;
    segments[6].finalValue = s;
    segments[6].lengthSamples = static_cast<int>(p.releaseHoldSamples);
    segments[7].initialValue = s;
    segments[7].lengthSamples = static_cast<int>(p.releaseSamples);
}

void AHDSHREnvelope::release() noexcept {
    if (static_cast<int>(segments.size()) != kSegmentCount) {
        return;
    }
    const float level = generator.currentLevel();
    segments[6].initialValue = level;
    segments[6].finalValue = level;
    // When the release-hold runs out, `finishSegment` starts the release from this stored value,
    // not from the running output. If it still held a sustain of 0.5, a note released at 0.8 would
    // jump down to 0.5.
    segments[7].initialValue = level;
    generator.advanceToSegment(6);
}

} // namespace VeloraCore
