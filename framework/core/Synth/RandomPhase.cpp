#include "framework/core/Synth/RandomPhase.hpp"

#include <mutex>
#include <random>

namespace VeloraCore {

namespace {

struct Generator {
    std::mutex lock;
    std::mt19937 engine{std::random_device{}()};
};

// Created while the program loads, so the seed is drawn once.
Generator& generator() {
    static Generator instance;
    return instance;
}

[[maybe_unused]] const bool seededAtLoad = (generator(), true);

} // namespace

float RandomPhase::next() {
    Generator& g = generator();
    std::lock_guard<std::mutex> hold(g.lock);
    const std::uint32_t draw = static_cast<std::uint32_t>(g.engine());
    const float value = static_cast<float>(draw) * 0x1p-32f;
    // Rounding to single precision can reach 1 for the largest draws.
    return value < 1.0f ? value : 0x1.fffffep-1f;
}

void RandomPhase::reseed(std::uint32_t seed) {
    Generator& g = generator();
    std::lock_guard<std::mutex> hold(g.lock);
    g.engine.seed(seed);
}

} // namespace VeloraCore
