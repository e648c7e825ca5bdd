/*
 * Rotates a label by whole degrees, given in code or read from the archive.
 */
#include "app/controls/RotatableLabel.hpp"

#include <cmath>
#include <limits>

namespace {
constexpr double kPi = 3.141592653589793;
} // namespace

void RotatableLabel::setRotation(int degrees) {
    setTransform(CGAffineTransform::rotation(degrees * kPi / 180));
}

bool RotatableLabel::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key != "rotation") return UILabel::setArchivedValue(key, value);
    double degrees = 0;
    // The range is tested before the cast, which is undefined for a double no int can hold. The
    // cast drops any fraction: 45.9 becomes 45.
    if (!platform::archivedNumber(value, degrees) || !std::isfinite(degrees) ||
        std::fabs(degrees) > std::numeric_limits<int>::max())
        return false;
    setRotation(static_cast<int>(degrees));
    return true;
}
