#pragma once

#include <cstdint>

namespace VeloraCore {

// A value as an unsigned 32-bit integer: the whole part, 0 for negative values and NaN, and the largest
// value for anything at or past it. Any thread.
constexpr std::uint32_t saturatingUnsigned(double value) noexcept {
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(value);
}

} // namespace VeloraCore
