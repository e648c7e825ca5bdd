#include "app/Audio/Conductor.hpp"

#include <algorithm>

void Conductor::processBeatClock(std::int32_t frameCount, double beatPosition) {
    // A negative frame count is no stretch of audio.
    instrument->core->notePath().submit({.target = NoteEvent::Target::owner,
                                         .kind = kClockStep,
                                         .offset = static_cast<std::uint32_t>(std::max(frameCount, 0)),
                                         .value1 = beatPosition});
}
