#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the arpeggiator direction selector: three segments (up, up and down, down)
// with their arrows. Stateless: static drawing functions only. Main thread, inside a draw pass.
class ArpDirectionStyleKit {
public:
    static constexpr CGSize kDesignSize{109, 37};

    static void drawArpDirectionButton(const CGRect& frame, ResizingBehavior resizing, double directionSelected);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawArpDirectionButton(const CGRect& frame, int resizing, double directionSelected);
};
