#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

// The drawing kit of the flat knob: a dark disc with a pale glowing pointer that turns
// 240 degrees clockwise through the top as the position goes from 0 to 1 (further
// outside 0...1). Stateless: static drawing functions only. Main thread, inside a draw pass.
class FlatKnobStyleKit {
public:
    static constexpr CGSize kDesignSize{130, 132};

    static void drawFlatKnob(const CGRect& frame, ResizingBehavior resizing, double knobValue);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawFlatKnob(const CGRect& frame, int resizing, double knobValue);

    // The pointer's angle clockwise from straight up, in degrees: 240 + 240 × position.
    static double pointerDegrees(double knobValue) noexcept { return 240 + 240 * knobValue; }
};
