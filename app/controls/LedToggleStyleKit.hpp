#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the LED toggle: a small bar that glows white when on. Stateless: static
// drawing functions only. Main thread, inside a draw pass.
class LedToggleStyleKit {
public:
    static constexpr CGSize kDesignSize{33, 24};

    static void drawLedButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled,
                              const UIColor& offColor);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawLedButton(const CGRect& frame, int resizing, bool isToggled, const UIColor& offColor);
};
