/*
 * Turns doubles into 64-bit integers without undefined casts, and checks values before a control
 * stores them. Both conversions make the number whole first and then pass through one saturating
 * cast; both checks log a refusal and return false, leaving the caller to keep its old state.
 */
#include "app/controls/ControlNumbers.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace controlnumbers {

namespace {

std::int64_t saturated(double whole) noexcept {
    // 2 to the power 63, exact as a double. The largest int64 is one less and has no exact double,
    // hence the >= above, while -kBound itself still fits.
    constexpr double kBound = 9223372036854775808.0;
    if (std::isnan(whole)) return 0;
    if (whole >= kBound) return std::numeric_limits<std::int64_t>::max();
    if (whole < -kBound) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

void refused(const char* owner, const std::string& what) {
    VLLogTo(VLLogCategory::general(), OSLogType::error,
            std::string(owner) + ": refused " + what + "; it stays as it was");
}

} // namespace

std::int64_t truncated(double value) noexcept { return saturated(std::trunc(value)); }

std::int64_t rounded(double value) noexcept { return saturated(std::round(value)); }

bool acceptsValue(double value, const char* owner, const char* property) {
    if (std::isfinite(value)) return true;
    refused(owner, std::string("a ") + property + " that is not a finite number");
    return false;
}

bool acceptsRange(ClosedRange<double> range, const char* owner, const char* property) {
    if (std::isfinite(range.lowerBound) && std::isfinite(range.upperBound) && range.lowerBound <= range.upperBound)
        return true;
    refused(owner, std::string("a ") + property + " whose lower bound is above its upper bound or not finite");
    return false;
}

} // namespace controlnumbers
