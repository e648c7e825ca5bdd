#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <initializer_list>

class CGContext;

// The drawing box of the oscillator and LFO picker kits: 1 point inside the frame's
// origin, its size the frame's less 1 scaled by the kit's factors and rounded, with
// icons given as fractions of it. Main thread, inside a draw pass.
class WaveformPickerBox {
public:
    WaveformPickerBox(const CGRect& frame, CGFloat widthFactor, CGFloat heightFactor);

    // A point at fractions of the box.
    CGPoint at(CGFloat fx, CGFloat fy) const noexcept;
    // Strokes the polyline through the points (fractions of the box), line width 2.
    void strokeLines(CGContext& context, std::initializer_list<CGPoint> fractions, const UIColor& color) const;
    // Strokes one period of a sine from x0 to x1 between the heights top and bottom.
    void strokeSine(CGContext& context, CGFloat x0, CGFloat x1, CGFloat top, CGFloat bottom,
                    const UIColor& color) const;

private:
    CGRect box_;
};
