#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

// The drawing kit of the vertical pad's marker: a glowing rounded outline around a
// solid core. Stateless: static drawing functions only. Main thread, inside a draw pass.
class TouchPointStyleKit {
public:
    static constexpr CGSize kDesignSize{40, 57};

    static void drawTouchPoint(const CGRect& frame, ResizingBehavior resizing);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawTouchPoint(const CGRect& frame, int resizing);
};
