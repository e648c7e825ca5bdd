#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <string>

// The drawing kit of the top-bar button: a labelled plate with slightly rounded corners. Stateless:
// static drawing functions only. Main thread, inside a draw pass.
class TopUIButtonStyleKit {
public:
    static constexpr CGSize kDesignSize{70, 34};

    static void drawUIButton(const CGRect& frame, ResizingBehavior resizing, bool isOn, const std::string& text,
                             double textSize, const UIColor& onColor);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawUIButton(const CGRect& frame, int resizing, bool isOn, const std::string& text, double textSize,
                             const UIColor& onColor);
};
