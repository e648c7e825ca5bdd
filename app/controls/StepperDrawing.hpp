#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

class CGContext;

// The pieces the stepper and tempo kits share, in design points. Main thread, inside a
// draw pass.
namespace stepperdrawing {

// A rounded box (corner radius 1) filled with `color` and outlined in black, width 1.
void drawBox(CGContext& context, const CGRect& box, const UIColor& color);
// A filled arrow in the kits' light grey: the triangle (3.5, -h), (-3.5, 0), (3.5, h),
// pointing left, placed at `at` and turned by `angle` radians.
void drawArrow(CGContext& context, CGPoint at, CGFloat halfHeight, CGFloat angle);
// The value text, centred in `box` and clipped to it.
void drawValueText(CGContext& context, const std::string& text, const CGRect& box, CGFloat fontSize);

} // namespace stepperdrawing
