/*
 * Formats a float or double with std::to_chars, which picks the fewest digits that read back
 * exactly. The two public functions differ only in the type and in the limit above which an
 * exponent is used.
 */
#include "platform/foundation/FloatText.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace platform {

namespace {

template <class T>
std::string shortestText(T value, T fixedLimit) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const T magnitude = std::fabs(value);
    const bool exponential = magnitude != 0 && (magnitude < T(0.0001) || magnitude > fixedLimit);
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                exponential ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Fixed form writes a whole number without a point, so 440 comes out as "440" and gains ".0".
    if (!exponential && text.find('.') == std::string::npos) text += ".0";
    return text;
}

} // namespace

std::string describeFloat(float value) { return shortestText<float>(value, 16777216.0f); }

std::string describeDouble(double value) { return shortestText<double>(value, 9007199254740992.0); }

} // namespace platform
