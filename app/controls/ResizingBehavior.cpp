/*
 * Finds where a design rectangle lands in a target: one scale per axis, adjusted by the behaviour,
 * then centring.
 */
#include "app/controls/ResizingBehavior.hpp"

#include <cmath>

std::optional<ResizingBehavior> resizingBehavior(int rawValue) noexcept {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<ResizingBehavior>(rawValue);
}

CGRect apply(ResizingBehavior behavior, const CGRect& rect, const CGRect& target) noexcept {
    if (rect == target || target == CGRect(0, 0, 0, 0)) return rect;
    CGFloat scaleX = std::fabs(target.size.width / rect.size.width);
    CGFloat scaleY = std::fabs(target.size.height / rect.size.height);
    switch (behavior) {
    // A 42 by 160 design in an 84 by 160 target has scales 2 and 1: fit takes 1 for both axes,
    // fill takes 2.
    case ResizingBehavior::aspectFit: scaleX = scaleY = std::min(scaleX, scaleY); break;
    case ResizingBehavior::aspectFill: scaleX = scaleY = std::max(scaleX, scaleY); break;
    case ResizingBehavior::stretch: break;
    case ResizingBehavior::center: scaleX = scaleY = 1; break;
    }
    CGRect result = rect.standardized();
    result.size.width *= scaleX;
    result.size.height *= scaleY;
    const CGRect t = target.standardized();
    // Half the spare width goes on each side: 42 wide in a target 84 wide from 0 starts at 21.
    // When filling, the spare is negative and the overhang is shared equally.
    result.origin.x = t.minX() + (t.width() - result.width()) * 0.5;
    result.origin.y = t.minY() + (t.height() - result.height()) * 0.5;
    return result;
}
