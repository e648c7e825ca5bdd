#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

// The drawing kit of the shaded knob: a black rim, a graded ring, a graded cap with an
// outer and an inner shadow, and a glowing pointer with the flat knob's angle.
// Stateless: static drawing functions only. Main thread, inside a draw pass.
class KnobStyleKit2 {
public:
    static constexpr CGSize kDesignSize{124, 124};

    static void drawFMKnob(const CGRect& frame, ResizingBehavior resizing, double knobValue);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawFMKnob(const CGRect& frame, int resizing, double knobValue);
};
