#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the round button with a vertical bar that lights amber when on. Stateless:
// static drawing functions only. Main thread, inside a draw pass.
class ButtonStyleKit {
public:
    static constexpr CGSize kDesignSize{34, 34};

    static void drawRoundButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawRoundButton(const CGRect& frame, int resizing, bool isToggled);
};
