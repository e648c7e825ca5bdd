#pragma once

#include <cstdint>

// An index wrapped onto a list of `b` entries, so stepping past either end continues at
// the other: the residue of `a` modulo `b` in 0...b-1. A length of 0 or below gives 0.
// Pure; any thread.
std::int64_t wrappedModulo(std::int64_t a, std::int64_t b) noexcept;
