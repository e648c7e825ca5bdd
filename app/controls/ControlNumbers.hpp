#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"

#include <cstdint>

// The number conversions of the controls' texts and the checks of values set from code.
// Any thread for the conversions; the checks log from the main thread.
namespace controlnumbers {

// Cut toward zero, or rounded to the nearest whole number with halves away from zero,
// saturating at the 64-bit limits; not-a-number gives 0.
std::int64_t truncated(double value) noexcept;
std::int64_t rounded(double value) noexcept;

// True for a finite number; otherwise logs that `owner` refused it for `property`.
bool acceptsValue(double value, const char* owner, const char* property);
// True for finite bounds with the lower not above the upper; otherwise logs the refusal.
bool acceptsRange(ClosedRange<double> range, const char* owner, const char* property);

} // namespace controlnumbers
