#pragma once

#include <cstdint>

// Numeric helpers of the controls and screens: linear range mappings, uniform random
// numbers and the rounded first decimal digit of a number. Stateless; any thread.
class ValueScaling {
public:
    // ((value - fromMin) * (toMax - toMin)) / (fromMax - fromMin) + toMin, unclamped.
    static double scaleEntireRange(double value, double fromRangeMin, double fromRangeMax, double toRangeMin,
                                   double toRangeMax) noexcept;
    // (value - fromMin) / (fromMax - fromMin); an empty range divides by zero as floating
    // point does.
    static double scaleRangeToZeroToOne(double value, double fromRangeMin, double fromRangeMax) noexcept;
    // (toMax - toMin) * value + toMin.
    static double scaleRangeFromZeroToOne(double value, double toRangeMin, double toRangeMax) noexcept;

    // A uniform number in 0...1, both ends included: a 32-bit random number over 4294967295.
    static double random() noexcept;
    // A uniform number between min and max; min above max gives one in max...min.
    static double random(double min, double max) noexcept;

    // The first decimal digit of `value` rounded by the rest after it, without a carry
    // into the whole part (120.96 gives 0). 0 for a value that is not finite or whose
    // whole part does not fit a 64-bit integer.
    static std::int64_t roundedTenthsDigit(double value) noexcept;
};
