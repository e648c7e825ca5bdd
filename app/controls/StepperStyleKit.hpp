#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

#include <string>

// The drawing kit of the steppers: a minus button, a value box and a plus button in a
// row, the held button lighter. Stateless: static drawing functions only. Main thread,
// inside a draw pass.
class StepperStyleKit {
public:
    static constexpr CGSize kDesignSize{109, 37};

    // `valuePressed`: 1 lights minus, 2 plus.
    static void drawStepper(const CGRect& frame, ResizingBehavior resizing, double valuePressed,
                            const std::string& text);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawStepper(const CGRect& frame, int resizing, double valuePressed, const std::string& text);
};
