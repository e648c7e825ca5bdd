#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the arpeggiator button: a raised plate with an LED strip that glows when on.
// Stateless: static drawing functions only. Main thread, inside a draw pass.
class ArpButtonStyleKit {
public:
    static constexpr CGSize kDesignSize{35, 25};

    static void drawArpButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawArpButton(const CGRect& frame, int resizing, bool isToggled);
};
