/*
 * Turns a fraction into percent text, testing the range before the integer cast.
 */
#include "app/controls/PercentString.hpp"

#include <cmath>
#include <cstdint>

std::string percentString(float value) {
    const float hundredfold = value * 100.0f;
    // The bound is 2^63; casting a float that large, or a NaN, to a 64-bit integer is undefined.
    if (!std::isfinite(hundredfold) || std::fabs(hundredfold) >= 9223372036854775808.0f) return "--";
    return std::to_string(static_cast<std::int64_t>(hundredfold)) + "%";
}
