#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

#include <string>

// The drawing kit of the tempo stepper: the tempo display over a minus and a plus
// button, the held button lighter. Stateless: static drawing functions only. Main
// thread, inside a draw pass.
class TempoStyleKit {
public:
    static constexpr CGSize kDesignSize{82, 77};

    // `valuePressed`: 1 lights minus, 2 plus.
    static void drawTempoStepper(const CGRect& frame, ResizingBehavior resizing, double valuePressed,
                                 const std::string& text);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawTempoStepper(const CGRect& frame, int resizing, double valuePressed, const std::string& text);
};
