#pragma once

#include <cstring>

namespace platform {

// Four floats in one register on every x86-64 (and in two halves elsewhere), for loops the
// compiler does not vectorise by itself; each lane computes what the scalar code computes.
using FourFloats = float __attribute__((vector_size(16)));

// Loads and stores through memcpy, so no alignment is assumed. Any thread.
inline FourFloats loadFour(const float* p) noexcept {
    FourFloats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFour(float* p, FourFloats v) noexcept { std::memcpy(p, &v, sizeof v); }

// Each lane's magnitude, as std::fabs gives it (the sign bit cleared). Any thread.
inline FourFloats absFour(FourFloats v) noexcept {
    using Bits = unsigned __attribute__((vector_size(16)));
    const Bits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    return reinterpret_cast<FourFloats>(reinterpret_cast<Bits>(v) & magnitude);
}

} // namespace platform
