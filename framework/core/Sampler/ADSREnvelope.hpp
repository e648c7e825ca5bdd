#pragma once

#include "framework/core/Sampler/CurvatureType.hpp"
#include "framework/core/Sampler/MultiSegmentEnvelopeGenerator.hpp"

#include <vector>

namespace VeloraCore {

// Lengths and sustain level shared by many `ADSREnvelope`s; lengths count steps at `sampleRateHz`.
struct ADSREnvelopeParameters {
    float sampleRateHz = 44100.0f; // step rate of the envelopes that use the record
    float attackSamples = 0.0f;
    float decaySamples = 0.0f;
    float releaseSamples = 0.0f;
    float sustainFraction = 1.0f;  // 0 … 1

    // Rescales every length to the new rate, so durations in seconds stay. Control thread.
    void updateSampleRate(float newRate) noexcept;
};

// An attack, decay, sustain, release envelope with a 10 ms fade segment for restarted notes.
//
// Segments: 0 idle, 1 fade to 0, 2 attack, 3 decay, 4 sustain (endless), 5 release. `init` runs on a
// control thread; the rest on the render thread, once per control step.
class ADSREnvelope {
public:
    static constexpr int kSegmentCount = 6;
    static constexpr int kSustainSegment = 4;

    // Builds the segment list from the parameter record and goes idle at level 0. Control thread.
    void init(CurvatureType curvature = CurvatureType::linear);
    // Rewrites the lengths and levels that depend on the parameter record. Render thread.
    void updateParams() noexcept;

    // Jumps to 0 and begins the attack. Render thread.
    void start() noexcept { generator.startAtSegment(2); }
    // Fades from the present level to 0, then attacks. Render thread.
    void restart() noexcept { generator.advanceToSegment(1); }
    // Releases from the present level. Render thread.
    void release() noexcept;
    // Idle at level 0. Render thread.
    void reset() noexcept { generator.reset(&segments, 0); }

    // One control step. Render thread.
    float step() noexcept { return generator.step(); }
    // Render thread.
    int currentSegment() const noexcept { return generator.curSegIndex; }
    bool isIdle() const noexcept { return generator.curSegIndex == 0; }
    bool isSustaining() const noexcept { return generator.curSegIndex == kSustainSegment; }

    ADSREnvelopeParameters* parameters = nullptr; // shared record, owned by the instrument core
    MultiSegmentEnvelopeGenerator generator;
    std::vector<SegmentDescriptor> segments;
};

} // namespace VeloraCore
