#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the flat toggle: one disc, lit or in its off colour. Stateless: static drawing
// functions only. Main thread, inside a draw pass.
class FlatToggleStyleKit {
public:
    static constexpr CGSize kDesignSize{35, 35};

    static void drawRoundButton(const CGRect& frame, ResizingBehavior resizing, bool isToggled,
                                const UIColor& offColor);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawRoundButton(const CGRect& frame, int resizing, bool isToggled, const UIColor& offColor);
};
