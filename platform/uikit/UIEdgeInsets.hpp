#pragma once

#include "platform/uikit/CGGeometry.hpp"

// Insets from the four edges of a rectangle. Plain value; any thread.
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static constexpr UIEdgeInsets zero() { return {}; }
    bool operator==(const UIEdgeInsets&) const = default;

    // The rectangle with the insets taken off its edges.
    CGRect inset(const CGRect& rect) const noexcept {
        const CGRect r = rect.standardized();
        return CGRect(r.origin.x + left, r.origin.y + top, r.size.width - left - right,
                      r.size.height - top - bottom);
    }
};
