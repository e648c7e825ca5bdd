/*
 * Reduces or transforms strided float arrays without keeping state between calls. The root mean
 * square is a plain scalar loop; the other routines first take blocks of four floats when their
 * strides are 1, then a scalar loop carries on from the same index `i`. That second loop finishes
 * the zero to three elements left over, or does the entire job for other strides. Ten contiguous
 * elements, for example, take two blocks and two single steps. Both loops must therefore compute
 * the same formula.
 */
#include "platform/foundation/VectorMath.hpp"

#include <cmath>
#include <cstring>

void vDSP_rmsqv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept {
    // Without this exit the division below would be 0 / 0 and the result a NaN.
    if (n == 0) {
        *c = 0.0f;
        return;
    }
    // Summing in double keeps small squares from vanishing in a long sum, and the square of a
    // large float cannot overflow. For {3, 4} the sum is 25, the mean 12.5 and the result about
    // 3.536.
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The index becomes signed before the multiplication, so a negative stride walks backwards
        // from `a` instead of wrapping around.
        const double x = a[static_cast<std::ptrdiff_t>(i) * stride];
        sum += x * x;
    }
    *c = static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

namespace {

// Four floats at a time on every x86-64 (and in two halves elsewhere); loads and stores
// through memcpy, so no alignment is assumed.
using Four = float __attribute__((vector_size(16)));

inline Four load(const float* p) noexcept {
    Four v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Four v) noexcept { std::memcpy(p, &v, sizeof v); }

// Each lane's magnitude, as std::fabs gives it (the sign bit cleared).
inline Four absFour(Four v) noexcept {
    using Bits = unsigned __attribute__((vector_size(16)));
    const Bits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    // These casts reinterpret the bits and convert no values, so -0 becomes 0 and a NaN remains a
    // NaN.
    return reinterpret_cast<Four>(reinterpret_cast<Bits>(v) & magnitude);
}

} // namespace

void vDSP_vsmul(const float* a, std::ptrdiff_t strideA, const float* b, float* c, std::ptrdiff_t strideC,
                std::size_t n) noexcept {
    // Read once before any store, so writing the output over `*b` cannot change the factor midway.
    // It is read even when `n` is 0.
    const float scalar = *b;
    std::size_t i = 0;
    if (strideA == 1 && strideC == 1) {
        const Four s = {scalar, scalar, scalar, scalar};
        // A block is loaded whole before it is stored, which is why `c` may be exactly `a`.
        for (; i + 4 <= n; i += 4) store(c + i, load(a + i) * s);
    }
    for (; i < n; ++i)
        c[static_cast<std::ptrdiff_t>(i) * strideC] = a[static_cast<std::ptrdiff_t>(i) * strideA] * scalar;
}

void vDSP_vmul(const float* a, std::ptrdiff_t strideA, const float* b, std::ptrdiff_t strideB, float* c,
               std::ptrdiff_t strideC, std::size_t n) noexcept {
    std::size_t i = 0;
    if (strideA == 1 && strideB == 1 && strideC == 1)
        for (; i + 4 <= n; i += 4) store(c + i, load(a + i) * load(b + i));
    for (; i < n; ++i) {
        const auto k = static_cast<std::ptrdiff_t>(i);
        c[k * strideC] = a[k * strideA] * b[k * strideB];
    }
}

void vDSP_vsma(const float* a, std::ptrdiff_t strideA, const float* b, const float* c, std::ptrdiff_t strideC,
               float* d, std::ptrdiff_t strideD, std::size_t n) noexcept {
    const float scalar = *b;
    std::size_t i = 0;
    if (strideA == 1 && strideC == 1 && strideD == 1) {
        const Four s = {scalar, scalar, scalar, scalar};
        for (; i + 4 <= n; i += 4) {
            // Product and sum stay separate statements, as in the scalar loop: a single expression
            // would let a compiler fuse them into one rounding.
            const Four product = load(a + i) * s;
            store(d + i, product + load(c + i));
        }
    }
    for (; i < n; ++i) {
        const auto k = static_cast<std::ptrdiff_t>(i);
        const float product = a[k * strideA] * scalar;
        d[k * strideD] = product + c[k * strideC];
    }
}

void vDSP_maxmgv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept {
    // `>` is false for a NaN, so a NaN never replaces the largest so far.
    float largest = 0.0f;
    std::size_t i = 0;
    if (stride == 1 && n >= 4) {
        Four lanes = {0.0f, 0.0f, 0.0f, 0.0f};
        for (; i + 4 <= n; i += 4) {
            const Four magnitude = absFour(load(a + i));
            lanes = magnitude > lanes ? magnitude : lanes;
        }
        // Folds the four running maxima into one, from which the scalar loop continues. {1, -5, 2,
        // 3, 4} gives lanes {1, 5, 2, 3}, then 5, and the last element leaves it at 5.
        for (int k = 0; k < 4; ++k) largest = lanes[k] > largest ? lanes[k] : largest;
    }
    for (; i < n; ++i) {
        const float magnitude = std::fabs(a[static_cast<std::ptrdiff_t>(i) * stride]);
        largest = magnitude > largest ? magnitude : largest;
    }
    *c = largest;
}

void vDSP_vclip(const float* a, std::ptrdiff_t strideA, const float* b, const float* c, float* d,
                std::ptrdiff_t strideD, std::size_t n) noexcept {
    const float low = *b, high = *c;
    std::size_t i = 0;
    if (strideA == 1 && strideD == 1) {
        const Four lows = {low, low, low, low}, highs = {high, high, high, high};
        for (; i + 4 <= n; i += 4) {
            Four v = load(a + i);
            // Both comparisons are false for a NaN, so it passes through to the output unchanged.
            v = v < lows ? lows : v;
            store(d + i, highs < v ? highs : v);
        }
    }
    for (; i < n; ++i) {
        const float v = a[static_cast<std::ptrdiff_t>(i) * strideA];
        d[static_cast<std::ptrdiff_t>(i) * strideD] = v < low ? low : (high < v ? high : v);
    }
}

void vDSP_vclr(float* c, std::ptrdiff_t strideC, std::size_t n) noexcept {
    std::size_t i = 0;
    if (strideC == 1) {
        const Four zero = {0.0f, 0.0f, 0.0f, 0.0f};
        for (; i + 4 <= n; i += 4) store(c + i, zero);
    }
    for (; i < n; ++i) c[static_cast<std::ptrdiff_t>(i) * strideC] = 0.0f;
}
