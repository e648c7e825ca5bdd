#pragma once

#include <cstddef>

// Vector routines of the platform's signal-processing library that the framework calls.

// The root mean square of `n` floats of `a` taken every `stride` elements, into `*c`
// (0 when `n` is 0). Any thread; allocation-free.
void vDSP_rmsqv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept;
