#pragma once

#include "framework/core/Sampler/ExponentialSegmentGenerator.hpp"

#include <vector>

namespace VeloraCore {

// Plays a list of `SegmentDescriptor` records one after the other; segment 0 is the idle segment.
//
// The list belongs to the caller and is only read here. Stepped once per control period. Render thread.
class MultiSegmentEnvelopeGenerator : public ExponentialSegmentGenerator {
public:
    using Segments = std::vector<SegmentDescriptor>;

    // Remembers the list and starts the segment at the index from its descriptor. Render thread.
    void reset(const Segments* list, int initialSegmentIndex) noexcept;
    // Restarts the current segment from its descriptor's initial value. Render thread.
    void setupCurSeg() noexcept;
    // Advances past segments of length 0; false (and idle) when that leaves the list. Render thread.
    bool skipEmptySegments() noexcept;
    // Jumps to the start level of the segment at the index (empty segments skipped). Render thread.
    void startAtSegment(int index) noexcept;
    // Glides from the present level into the segment at the index (empty segments skipped). Render thread.
    void advanceToSegment(int index) noexcept;

    // The present level: the target on a flat segment, else the output. Render thread.
    float currentLevel() const noexcept { return static_cast<float>(isHorizontal ? target : output); }

    // One control step. Render thread.
    float step() noexcept {
        bool finished;
        if (isHorizontal) {
            if (segmentLength >= 0) {
                ++segmentSampleCounter;
                finished = segmentSampleCounter >= segmentLength;
            } else {
                finished = false;
            }
        } else {
            output = isLinear ? output + multiplier : offset + output * multiplier;
            ++segmentSampleCounter;
            finished = isRising ? output >= target : output <= target;
            if (segmentLength >= 0 && segmentSampleCounter >= segmentLength) {
                finished = true;
            }
            if (finished) {
                output = target;
            }
        }
        const float value = currentLevel();
        if (finished) {
            const float finishedTarget = static_cast<float>(target);
            finishSegment();
            return finishedTarget;
        }
        return value;
    }

    const Segments* segments = nullptr; // the envelope shape, not owned
    int curSegIndex = 0;                // the running segment; 0 is idle

private:
    void finishSegment() noexcept;
    void resetFrom(const SegmentDescriptor& d, double startLevel) noexcept;
};

} // namespace VeloraCore
