#pragma once

#include <string>

// Prints one number with a printf-style format that callers and archives set. Only a
// format of literal text with at most one floating-point conversion (flags, width and
// precision as digits, then f, F, e, E, g, G, a or A; "%%" for a percent sign) reaches
// the C formatter; any other format prints as literal text, logged once per format.
// Main thread.
std::string stringWithFormat(const std::string& format, double value);

namespace platform {

// True when `format` is literal text with at most one floating-point conversion.
bool isSafeNumberFormat(const std::string& format) noexcept;

} // namespace platform
