#pragma once

namespace VeloraCore {

// One straight segment of an `Envelope`: levels at its start and end and its length in seconds.
struct EnvelopeSegmentParameters {
    float initialLevel = 0.0f;
    float finalLevel = 0.0f;
    float seconds = 0.0f;
};

// The segment list an `Envelope` plays and the rate at which it is stepped; shared by many envelopes.
struct EnvelopeParameters {
    float sampleRateHz = 44100.0f;                        // step rate
    int segmentCount = 0;
    const EnvelopeSegmentParameters* segments = nullptr; // not owned
    int startSegment = 0;
    int secondIndex = 0;                                  // stored only
    int releaseSegment = 0;

    // Stores everything; a negative `release` means the last segment. Control thread.
    void init(float rate, int count, const EnvelopeSegmentParameters* list, int second, int start, int release) noexcept;
};

// A linear segment envelope: enters a segment by setting a target and a per-step increment.
//
// All operations run on the render thread (or a control thread before rendering) and allocate nothing.
class Envelope {
public:
    // Links the parameters and goes idle at the start segment's initial level.
    void init(const EnvelopeParameters* parameters) noexcept;
    // Idle at the start segment's initial level.
    void reset() noexcept;
    // Enters the start segment from its initial level.
    void start() noexcept;
    // Enters the release segment from the present value.
    void release() noexcept;
    // Enters segment 0 from the present value.
    void restart() noexcept;

    const EnvelopeParameters* parameters = nullptr;
    float currentValue = 0.0f;
    float targetValue = 0.0f;
    float increment = 0.0f;   // per step
    int stepsRemaining = 0;
    int segmentIndex = -1;    // −1 when idle

private:
    const EnvelopeSegmentParameters* segment(int index) const noexcept;
    void enter(int index, bool fromInitialLevel) noexcept;
};

} // namespace VeloraCore
