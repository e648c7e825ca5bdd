#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the sliding switch: a dark track and a knob with an inner shadow, left when
// off and right when on. Stateless: static drawing functions only. Main thread, inside a draw pass.
class ToggleSwitchStyleKit {
public:
    static constexpr CGSize kDesignSize{60, 31};

    static void drawToggleSwitch(const CGRect& frame, ResizingBehavior resizing, bool isToggled);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawToggleSwitch(const CGRect& frame, int resizing, bool isToggled);
};
