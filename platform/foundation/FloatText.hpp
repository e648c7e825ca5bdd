#pragma once

#include <string>

// Text of floating-point numbers in their shortest round-trip form, the way the
// platform's own number printing writes them: whole numbers keep ".0" ("440.0",
// "2.0"), magnitudes below 0.0001 or above 2^24 (Float) / 2^53 (Double) use an
// exponent ("1e-05", "1.5e+20"), and the special values read "nan", "inf", "-inf".
// Float and Double stay apart: 0.1f gives "0.1" while the same value widened to a
// double gives "0.10000000149011612". Pure; any thread (allocates the result).

namespace platform {

// Shortest text that reads back to the same 32-bit float.
std::string describeFloat(float value);

// Shortest text that reads back to the same 64-bit float.
std::string describeDouble(double value);

} // namespace platform
