#pragma once

#include <cstddef>

// Vector routines of the platform's signal-processing library that the framework calls.

// The root mean square of `n` floats of `a` taken every `stride` elements, into `*c`
// (0 when `n` is 0). Any thread; allocation-free.
void vDSP_rmsqv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept;

// c[i] = a[i] × b[0] for `n` elements, each array taken every its stride. Elementwise, so
// `c` may be `a`. Any thread; allocation-free.
void vDSP_vsmul(const float* a, std::ptrdiff_t strideA, const float* b, float* c, std::ptrdiff_t strideC,
                std::size_t n) noexcept;

// c[i] = a[i] × b[i] for `n` elements. Elementwise, so `c` may be `a` or `b`. Any thread;
// allocation-free.
void vDSP_vmul(const float* a, std::ptrdiff_t strideA, const float* b, std::ptrdiff_t strideB, float* c,
               std::ptrdiff_t strideC, std::size_t n) noexcept;

// d[i] = a[i] × b[0] + c[i] for `n` elements (a product, then a sum, each rounded). Elementwise,
// so `d` may be `c`. Any thread; allocation-free.
void vDSP_vsma(const float* a, std::ptrdiff_t strideA, const float* b, const float* c, std::ptrdiff_t strideC,
               float* d, std::ptrdiff_t strideD, std::size_t n) noexcept;

// The largest |a[i]| of `n` floats taken every `stride` elements, into `*c` (0 when `n` is 0).
// A NaN element is passed over. Any thread; allocation-free.
void vDSP_maxmgv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept;

// d[i] = a[i] kept within [b[0], c[0]] (below b[0] gives b[0], above c[0] gives c[0], a NaN stays
// NaN) for `n` elements. Elementwise, so `d` may be `a`. Any thread; allocation-free.
void vDSP_vclip(const float* a, std::ptrdiff_t strideA, const float* b, const float* c, float* d,
                std::ptrdiff_t strideD, std::size_t n) noexcept;

// c[i] = 0 for `n` elements. Any thread; allocation-free.
void vDSP_vclr(float* c, std::ptrdiff_t strideC, std::size_t n) noexcept;
