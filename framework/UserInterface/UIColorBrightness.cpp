/*
 * Shifts red, green and blue by one shared amount: a percent of -11 turns a component of 0.5 into
 * 0.39.
 */
#include "framework/UserInterface/UIColorBrightness.hpp"

#include <algorithm>

std::optional<UIColor> brightnessAdjusted(const UIColor& color, CGFloat percent) {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    if (!color.getRed(red, green, blue, alpha)) return std::nullopt;
    const CGFloat d = percent / 100;
    return UIColor(std::min(red + d, 1.0), std::min(green + d, 1.0), std::min(blue + d, 1.0), alpha);
}
