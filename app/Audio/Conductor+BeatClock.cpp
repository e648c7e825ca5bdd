#include "app/Audio/Conductor.hpp"

#include <algorithm>

void Conductor::processBeatClock(std::int32_t frameCount, double beatPosition) {
    // A negative frame count is no stretch of audio.
    instrument->core->notePath().submit({.target = NoteEvent::Target::owner,
                                         .kind = kClockStep,
                                         .offset = static_cast<std::uint32_t>(std::max(frameCount, 0)),
                                         .value1 = beatPosition});
}

bool Conductor::applyModulation(BaseParameter parameter, float value) noexcept {
    const auto found = std::find_if(allParameters_.begin(), allParameters_.end(),
                                    [&](const auto& p) { return p && p->baseParameter == parameter; });
    if (found == allParameters_.end()) return false;
    // The engine follows; the host-visible parameter keeps its own value.
    applyParameterValue(parameter, value);
    return true;
}
