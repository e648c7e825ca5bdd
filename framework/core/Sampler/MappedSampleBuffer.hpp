#pragma once

#include "framework/core/Sampler/SampleBuffer.hpp"

#include <cstdint>

namespace VeloraCore {

// A `SampleBuffer` with the place it takes on the keyboard: root note, note range and velocity range.
// A negative velocity bound means unbounded.
class MappedSampleBuffer : public SampleBuffer {
public:
    std::int32_t noteNumber = 0;
    std::int32_t minimumNoteNumber = 0;
    std::int32_t maximumNoteNumber = 0;
    std::int32_t minimumVelocity = -1;
    std::int32_t maximumVelocity = -1;
};

} // namespace VeloraCore
