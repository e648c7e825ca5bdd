#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

// The drawing kit of the vertical slider: tick marks, a grooved track and a lit knob at
// `sliderY`, kept within `minY`...`maxY`. Stateless: static drawing functions only. Main
// thread, inside a draw pass.
class SliderStyleKit {
public:
    static constexpr CGSize kDesignSize{42, 160};

    static void drawVerticalSlider(const CGRect& frame, ResizingBehavior resizing, double sliderY, double minY,
                                   double maxY);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawVerticalSlider(const CGRect& frame, int resizing, double sliderY, double minY, double maxY);
};
