/*
 * Looks up numbered frames and maps positions to indices.
 */
#include "app/controls/FilmStrip.hpp"

#include <cmath>

std::shared_ptr<const UIImage> filmstrip::frame(const std::string& prefix, long number) {
    return UIImage::named(prefix + std::to_string(number));
}

std::optional<std::size_t> filmstrip::index(double position, long totalFrames, std::size_t loaded) {
    const double k = std::trunc(position * static_cast<double>(totalFrames - 1));
    // Tested while still a double, since converting an out-of-range value is undefined; position
    // 0.5 of 61 frames gives 30.
    if (!std::isfinite(k) || k < 0 || k >= static_cast<double>(loaded)) return std::nullopt;
    return static_cast<std::size_t>(k);
}
