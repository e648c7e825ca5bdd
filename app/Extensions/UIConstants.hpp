#pragma once

#include "platform/uikit/CGGeometry.hpp"

// The view widths, in points, against which the screens choose their compact layouts: a
// screen compares its view's width with one of them (at most, or exactly equal).
struct UIConstants {
    static constexpr CGFloat largePadWidth = 1366;
    static constexpr CGFloat tallPhoneWidth = 812;
    static constexpr CGFloat plusPhoneWidth = 736;
    static constexpr CGFloat smallPhoneWidth = 667;
};
