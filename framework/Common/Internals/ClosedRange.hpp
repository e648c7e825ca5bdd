#pragma once

#include <algorithm>

// A closed range of an ordered type, lower bound not above upper bound.
// Swift's `ClosedRange` and its `clamp(_:)` extension: `(0...1).clamp(x)` is
// `ClosedRange<double>{0, 1}.clamp(x)`. A plain value; any thread, render thread included.
template <class T>
struct ClosedRange {
    T lowerBound;
    T upperBound;

    // The value limited to the range: the larger of value and lower bound, then the
    // smaller of that and the upper bound.
    constexpr T clamp(const T& value) const { return std::min(std::max(value, lowerBound), upperBound); }

    constexpr bool contains(const T& value) const { return !(value < lowerBound) && !(upperBound < value); }

    constexpr bool operator==(const ClosedRange&) const = default;
};

template <class T>
ClosedRange(T, T) -> ClosedRange<T>;
