#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"

// Random numbers: `random(minimum, maximum)` and `random(range)` (Swift
// `random(_:_:)` and `random(in:)`). An integer drawn uniformly from 0 to 999,999
// scales into [minimum, maximum): one of 1,000,000 equally spaced values, never the
// maximum unless the range is empty. Each thread draws from its own generator,
// seeded once from the system's random source. Any thread; allocation-free.

double random(double minimum, double maximum) noexcept;
double random(ClosedRange<double> range) noexcept;
