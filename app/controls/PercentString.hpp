#pragma once

#include <string>

// A fraction as whole-percent text: the value times 100 in 32-bit arithmetic, truncated
// toward zero, then "%" ("50%", "-1%", "150%"). A value whose hundredfold is not finite
// or does not fit a 64-bit integer gives "--". Any thread.
std::string percentString(float value);
