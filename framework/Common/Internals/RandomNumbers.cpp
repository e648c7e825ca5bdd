/*
 * Draws an integer from a per-thread engine and scales it into the caller's range, so threads
 * share no generator state and need no lock.
 */
#include "framework/Common/Internals/RandomNumbers.hpp"

#include <random>

namespace {

std::mt19937& generator() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

} // namespace

double random(double minimum, double maximum) noexcept {
    std::uniform_int_distribution<int> draw(0, 999'999);
    return minimum + (maximum - minimum) * (draw(generator()) / 1'000'000.0);
}

double random(ClosedRange<double> range) noexcept { return random(range.lowerBound, range.upperBound); }
