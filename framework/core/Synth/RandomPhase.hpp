#pragma once

#include <cstdint>

namespace VeloraCore {

// The process-wide source of the stacked-wave oscillators' starting phases: one 32-bit Mersenne Twister,
// seeded once at program start with a single value from the system's random device.
//
// Draws are serialised, so oscillators may be set up on several control threads at once. Not for the render
// thread (it takes a lock).
class RandomPhase {
public:
    // A uniform value in [0, 1): a 32-bit draw × 2^−32, in single precision. Control thread.
    static float next();
    // Restarts the sequence from `seed`, so that the phases of the oscillators set up afterwards repeat (for
    // reproducible renders and tests). Control thread.
    static void reseed(std::uint32_t seed);
};

} // namespace VeloraCore
