/*
 * Maps values between a range and 0...1 along a power, logarithmic or linear curve, and back. The
 * four-argument `normalized` and `denormalized` hold the clamped mathematics, and the range and
 * in-place forms forward to them. The unclamped pair computes only the power curve itself and
 * hands other inputs to the clamped pair.
 */
#include "framework/Common/Internals/Taper.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZeroBoundSubstitute = 1e-11;
constexpr double kNarrowestRange = 0.00001;

double logBound(double bound) noexcept { return bound == 0 ? kZeroBoundSubstitute : bound; }

// The logarithmic curve needs both bounds on one side of zero.
bool sameSign(double a, double b) noexcept { return (a > 0 && b > 0) || (a < 0 && b < 0); }

double saneTaper(double taper) noexcept { return std::isfinite(taper) ? taper : 1.0; }

// Clamps into [low, high]; NaN goes to low.
double clampInto(double value, double low, double high) noexcept {
    // The negated comparison also holds for NaN, which a plain `value < low` would let through.
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

} // namespace

double normalized(double value, double minimum, double maximum, double taper) noexcept {
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return 0;
    // Reversed bounds give a negative difference and stop here too, so the divisions below have a
    // positive width.
    if (maximum - minimum < kNarrowestRange) return 0;
    taper = saneTaper(taper);
    const double x = clampInto(value, minimum, maximum);
    double result;
    if (taper > 0) {
        // With bounds 0 and 10 and taper 2, 2.5 gives 0.25 ^ 0.5 = 0.5; `denormalized` takes 0.5
        // back to 10 * 0.25 = 2.5.
        result = std::pow((x - minimum) / (maximum - minimum), 1.0 / taper);
    } else if (!sameSign(logBound(minimum), logBound(maximum))) {
        // A zero maximum is replaced by a small positive number, so -1...0 counts as spanning zero
        // and maps linearly.
        result = (x - minimum) / (maximum - minimum);
    } else {
        const double low = logBound(minimum);
        const double high = logBound(maximum);
        // x can be 0 here only when the minimum is 0; the substitute then makes the ratio 1 and
        // the result 0, where log(0) would be infinite.
        result = std::log((x == 0 ? low : x) / low) / std::log(high / low);
    }
    return std::isfinite(result) ? clampInto(result, 0.0, 1.0) : 0.0;
}

double denormalized(double value, double minimum, double maximum, double taper) noexcept {
    if (!std::isfinite(minimum)) return 0;
    if (!std::isfinite(maximum)) return minimum;
    if (maximum - minimum < kNarrowestRange) return minimum;
    taper = saneTaper(taper);
    const double x = clampInto(value, 0.0, 1.0);
    double result;
    if (taper > 0) {
        result = minimum + (maximum - minimum) * std::pow(x, taper);
    } else if (!sameSign(logBound(minimum), logBound(maximum))) {
        result = minimum + (maximum - minimum) * x;
    } else {
        const double low = logBound(minimum);
        const double high = logBound(maximum);
        // Position 0 returns the exact minimum; for a range that starts at 0 the formula would
        // give 1e-11.
        result = x == 0 ? minimum : low * std::exp(std::log(high / low) * x);
    }
    return std::isfinite(result) ? clampInto(result, minimum, maximum) : minimum;
}

double normalized(double value, ClosedRange<double> range, double taper) noexcept {
    return normalized(value, range.lowerBound, range.upperBound, taper);
}

double denormalized(double value, ClosedRange<double> range, double taper) noexcept {
    return denormalized(value, range.lowerBound, range.upperBound, taper);
}

void normalize(double& value, double minimum, double maximum, double taper) noexcept {
    value = normalized(value, minimum, maximum, taper);
}

void denormalize(double& value, double minimum, double maximum, double taper) noexcept {
    value = denormalized(value, minimum, maximum, taper);
}

namespace {

// The power curve over an unclamped base: below 0 only the linear curve has a value.
double unclampedPower(double base, double exponent) noexcept {
    // Exponent 1 lets a negative base through: -5 in 0...10 with taper 1 keeps its position of
    // -0.5.
    if (exponent == 1) return base;
    return std::pow(base < 0 ? 0.0 : base, exponent);
}

bool takesUnclampedCurve(double value, ClosedRange<double> range, double taper) noexcept {
    return std::isfinite(value) && std::isfinite(taper) && taper > 0 && std::isfinite(range.lowerBound) &&
           std::isfinite(range.upperBound);
}

} // namespace

double unclampedNormalized(double value, ClosedRange<double> range, double taper) noexcept {
    if (!takesUnclampedCurve(value, range, taper)) return normalized(value, range, taper);
    const double width = range.upperBound - range.lowerBound;
    if (width < kNarrowestRange) return 0;
    const double result = unclampedPower((value - range.lowerBound) / width, 1.0 / taper);
    // A power that overflows falls back to the clamped result, which is finite.
    return std::isfinite(result) ? result : normalized(value, range, taper);
}

double unclampedDenormalized(double value, ClosedRange<double> range, double taper) noexcept {
    if (!takesUnclampedCurve(value, range, taper)) return denormalized(value, range, taper);
    const double width = range.upperBound - range.lowerBound;
    if (width < kNarrowestRange) return range.lowerBound;
    const double result = range.lowerBound + width * unclampedPower(value, taper);
    return std::isfinite(result) ? result : denormalized(value, range, taper);
}
