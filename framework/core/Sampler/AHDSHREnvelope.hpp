#pragma once

#include "framework/core/Sampler/CurvatureType.hpp"
#include "framework/core/Sampler/MultiSegmentEnvelopeGenerator.hpp"

#include <vector>

namespace VeloraCore {

// Lengths and sustain level shared by many `AHDSHREnvelope`s; lengths count steps at `sampleRateHz`.
struct AHDSHREnvelopeParameters {
    float sampleRateHz = 44100.0f;
    float attackSamples = 0.0f;
    float holdSamples = 0.0f;        // at full level after the attack
    float decaySamples = 0.0f;
    float releaseHoldSamples = 0.0f; // at the release level before the release
    float releaseSamples = 0.0f;
    float sustainFraction = 1.0f;

    // Rescales every length to the new rate, so durations in seconds stay. Control thread.
    void updateSampleRate(float newRate) noexcept;
};

// An attack, hold, decay, sustain, release-hold, release envelope with a 10 ms fade segment for restarted
// notes; the amplitude envelope of the sampler voice.
//
// Segments: 0 idle, 1 fade to 0, 2 attack, 3 hold, 4 decay, 5 sustain (endless), 6 release-hold,
// 7 release. `init` runs on a control thread; the rest on the render thread, once per control step.
class AHDSHREnvelope {
public:
    static constexpr int kSegmentCount = 8;
    static constexpr int kFadeSegment = 1;
    static constexpr int kSustainSegment = 5;

    // Builds the segment list from the parameter record and goes idle at level 0. Control thread.
    void init(CurvatureType curvature = CurvatureType::linear);
    // Rewrites the lengths and levels that depend on the parameter record. Render thread.
    void updateParams() noexcept;

    // Jumps to 0 and begins the attack. Render thread.
    void start() noexcept { generator.startAtSegment(2); }
    // Fades from the present level to 0, then attacks. Render thread.
    void restart() noexcept { generator.advanceToSegment(kFadeSegment); }
    // Holds the present level for the release-hold, then releases. Render thread.
    void release() noexcept;
    // Idle at level 0. Render thread.
    void reset() noexcept { generator.reset(&segments, 0); }

    // One control step. Render thread.
    float step() noexcept { return generator.step(); }
    // Render thread.
    int currentSegment() const noexcept { return generator.curSegIndex; }
    bool isIdle() const noexcept { return generator.curSegIndex == 0; }
    bool isFading() const noexcept { return generator.curSegIndex == kFadeSegment; }
    bool isSustaining() const noexcept { return generator.curSegIndex == kSustainSegment; }

    AHDSHREnvelopeParameters* parameters = nullptr; // shared record, owned by the instrument core
    MultiSegmentEnvelopeGenerator generator;
    std::vector<SegmentDescriptor> segments;
};

} // namespace VeloraCore
