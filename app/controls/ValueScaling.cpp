#include "app/controls/ValueScaling.hpp"

#include <cmath>
#include <stdlib.h>

namespace {

// The 64-bit range as doubles: a truncated value converts only strictly inside it.
constexpr double kInt64Bound = 9223372036854775808.0;

bool fitsInt64(double value) noexcept { return std::isfinite(value) && std::fabs(value) < kInt64Bound; }

} // namespace

double ValueScaling::scaleEntireRange(double value, double fromRangeMin, double fromRangeMax, double toRangeMin,
                                      double toRangeMax) noexcept {
    return ((value - fromRangeMin) * (toRangeMax - toRangeMin)) / (fromRangeMax - fromRangeMin) + toRangeMin;
}

double ValueScaling::scaleRangeToZeroToOne(double value, double fromRangeMin, double fromRangeMax) noexcept {
    return (value - fromRangeMin) / (fromRangeMax - fromRangeMin);
}

double ValueScaling::scaleRangeFromZeroToOne(double value, double toRangeMin, double toRangeMax) noexcept {
    return (toRangeMax - toRangeMin) * value + toRangeMin;
}

double ValueScaling::random() noexcept { return static_cast<double>(::arc4random()) / 4294967295.0; }

double ValueScaling::random(double min, double max) noexcept { return (max - min) * random() + min; }

std::int64_t ValueScaling::roundedTenthsDigit(double value) noexcept {
    if (!fitsInt64(value)) return 0;
    const auto whole = static_cast<std::int64_t>(value);
    const double wholeValue = static_cast<double>(whole);
    auto digit = static_cast<std::int64_t>((value - wholeValue) * 10);
    const auto rest = static_cast<std::int64_t>((value - (static_cast<double>(digit) * 0.1 + wholeValue)) * 100);
    if (rest >= 5) ++digit;
    // The carry into the whole part is not made: the tempo display shows the whole part
    // on its own, and a digit of 10 shows as 0 there.
    return digit > 9 ? 0 : digit;
}
