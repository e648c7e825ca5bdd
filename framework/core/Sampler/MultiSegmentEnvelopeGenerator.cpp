/*
 * Moves an envelope from segment to segment, loading each descriptor into the inherited
 * single-segment generator. Jumps and glides requested from outside pass over empty segments
 * first, while `step` calls `finishSegment` for the natural move to the next one. Running off the
 * end of the list leads back to segment 0.
 */
#include "framework/core/Sampler/MultiSegmentEnvelopeGenerator.hpp"

namespace VeloraCore {

void MultiSegmentEnvelopeGenerator::resetFrom(const SegmentDescriptor& d, double startLevel) noexcept {
    ExponentialSegmentGenerator::reset(startLevel, d.finalValue, d.tco, d.lengthSamples);
}

void MultiSegmentEnvelopeGenerator::reset(const Segments* list, int initialSegmentIndex) noexcept {
    segments = list;
    curSegIndex = initialSegmentIndex;
    if (segments == nullptr || curSegIndex < 0 || curSegIndex >= static_cast<int>(segments->size())) {
        curSegIndex = 0;
        // Without a usable list or index the generator rests on an endless hold at 0, which `step`
        // can run without reading the list.
        ExponentialSegmentGenerator::reset(0.0, 0.0, 0.0, -1);
        return;
    }
    const SegmentDescriptor& d = (*segments)[static_cast<std::size_t>(curSegIndex)];
    resetFrom(d, d.initialValue);
}

void MultiSegmentEnvelopeGenerator::setupCurSeg() noexcept {
    if (segments == nullptr || curSegIndex >= static_cast<int>(segments->size())) {
        return;
    }
    const SegmentDescriptor& d = (*segments)[static_cast<std::size_t>(curSegIndex)];
    resetFrom(d, d.initialValue);
}

bool MultiSegmentEnvelopeGenerator::skipEmptySegments() noexcept {
    const int count = segments ? static_cast<int>(segments->size()) : 0;
    // Only a length of exactly 0 is skipped; the negative length of an endless segment stops the
    // search.
    while (curSegIndex < count && (*segments)[static_cast<std::size_t>(curSegIndex)].lengthSamples == 0) {
        ++curSegIndex;
    }
    if (curSegIndex >= count) {
        reset(segments, 0);
        return false;
    }
    return true;
}

void MultiSegmentEnvelopeGenerator::startAtSegment(int index) noexcept {
    curSegIndex = index;
    if (skipEmptySegments()) {
        setupCurSeg();
    }
}

void MultiSegmentEnvelopeGenerator::advanceToSegment(int index) noexcept {
    curSegIndex = index;
    if (!skipEmptySegments()) {
        return;
    }
    const SegmentDescriptor& d = (*segments)[static_cast<std::size_t>(curSegIndex)];
    const double present = output;
    if (d.initialValue == d.finalValue) {
        // A constant segment holds the present level for its length.
        ExponentialSegmentGenerator::reset(present, present, 0.0, d.lengthSamples);
    } else {
        // The full length applies whatever the present level: a 441-step fade to 0 takes 441 steps
        // from 0.4 as from 1.0, only with a flatter slope.
        ExponentialSegmentGenerator::reset(present, d.finalValue, d.tco, d.lengthSamples);
    }
}

void MultiSegmentEnvelopeGenerator::finishSegment() noexcept {
    ++curSegIndex;
    if (segments != nullptr && curSegIndex < static_cast<int>(segments->size())) {
        // Empty segments are not skipped here: one of length 0 starts at its target and takes a
        // single step. Starting anew also overwrites `target`, which is why `step` saves it before
        // the call.
        setupCurSeg();
    } else {
        reset(segments, 0);
    }
}

} // namespace VeloraCore
