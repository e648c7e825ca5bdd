#pragma once

#include <cstdint>

// One scheduled parameter change of an automation: a parameter address, a value and the
// sample of the automation timeline at which it applies.
struct AutomationPoint {
    std::uint64_t address = 0;     // parameter address in the unit
    float value = 0.0f;            // parameter value
    std::int64_t sampleTime = 0;   // timeline sample (0 = the start); the immediate time = first rendered frame
    std::int64_t anchorTime = 0;   // kept with the point; not read by the scheduler
    std::uint32_t rampDuration = 0; // ramp length in frames handed to the scheduler (0 = a plain event)
    bool triggered = false;        // set once the point has been handed to the scheduler
};

// The event time meaning "the start of the render cycle"; plus n means frame n of the cycle.
inline constexpr std::int64_t kAutomationImmediateTime = -4294967296LL;
