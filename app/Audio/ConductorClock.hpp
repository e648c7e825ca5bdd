#pragma once

#include <cstdint>

// What the engine owner's clock tick and note input drive in the LFO and beat-clock section:
// advancing the LFOs, running the beat clock, returning LFO 2's destinations to their base
// values. The engine owner runs none of it itself; the section that implements it is installed
// on the owner. Main thread, except `snapBackLFO2Destinations`, which the note path's consumer
// calls.
class ConductorClock {
public:
    virtual ~ConductorClock() = default;
    virtual void updateLFOModulation(double seconds) = 0;
    virtual void processBeatClock(std::uint32_t frameCount, double beatPosition) = 0;
    // The standalone program's LFO step for one rendered cycle of `frames` frames. Note path's consumer.
    virtual void advanceLFOByFrames(std::uint32_t frames) = 0;
    virtual void snapBackLFO2Destinations() = 0;
};
