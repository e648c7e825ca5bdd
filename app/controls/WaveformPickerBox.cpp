/*
 * Turns icon shapes given as fractions of a box into points and strokes them into a graphics
 * context. Both stroke methods build one path through the same mapping, `at`, and then set colour
 * and width before stroking it.
 */
#include "app/controls/WaveformPickerBox.hpp"

#include "platform/uikit/CGContext.hpp"

#include <cmath>

// Adding 0.5 before `floor` rounds to the nearest whole point: a frame 100 wide with a factor of
// 0.9 gives 89.1, so the box is 89 wide.
WaveformPickerBox::WaveformPickerBox(const CGRect& frame, CGFloat widthFactor, CGFloat heightFactor)
    : box_(frame.origin.x + 1, frame.origin.y + 1, std::floor((frame.size.width - 1) * widthFactor + 0.5),
           std::floor((frame.size.height - 1) * heightFactor + 0.5)) {}

CGPoint WaveformPickerBox::at(CGFloat fx, CGFloat fy) const noexcept {
    return {box_.origin.x + fx * box_.size.width, box_.origin.y + fy * box_.size.height};
}

void WaveformPickerBox::strokeLines(CGContext& context, std::initializer_list<CGPoint> fractions,
                                    const UIColor& color) const {
    context.beginPath();
    bool first = true;
    for (CGPoint f : fractions) {
        if (first)
            context.move(at(f.x, f.y));
        else
            context.addLine(at(f.x, f.y));
        first = false;
    }
    context.setStrokeColor(color);
    context.setLineWidth(2);
    context.strokePath();
}

void WaveformPickerBox::strokeSine(CGContext& context, CGFloat x0, CGFloat x1, CGFloat top, CGFloat bottom,
                                   const UIColor& color) const {
    // Sampled finely enough that the segments read as a curve at icon sizes.
    constexpr int kSegments = 32;
    const CGFloat mid = (top + bottom) / 2, amplitude = (bottom - top) / 2;
    context.beginPath();
    for (int i = 0; i <= kSegments; ++i) {
        const CGFloat t = static_cast<CGFloat>(i) / kSegments;
        // Heights grow downwards, so subtracting makes the wave rise first: it reaches `top` at t
        // = 0.25 and `bottom` at t = 0.75.
        const CGPoint p = at(x0 + (x1 - x0) * t, mid - amplitude * std::sin(2 * M_PI * t));
        if (i == 0)
            context.move(p);
        else
            context.addLine(p);
    }
    context.setStrokeColor(color);
    context.setLineWidth(2);
    context.strokePath();
}
