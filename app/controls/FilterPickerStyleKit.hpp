#pragma once

#include "app/controls/ResizingBehavior.hpp"

#include "platform/uikit/CGGeometry.hpp"

// The drawing kit of the filter picker: low-pass, high-pass and band-pass outlines in a
// column, the one numbered `controlValue` (1, 2 or 3) lit. Stateless: static drawing
// functions only. Main thread, inside a draw pass.
class FilterPickerStyleKit {
public:
    static constexpr CGSize kDesignSize{42, 165};

    static void drawFilterIcons(const CGRect& frame, ResizingBehavior resizing, double controlValue);
    // The entry with the behaviour as its raw value; nothing is drawn for a value outside 0 to 3.
    static void drawFilterIcons(const CGRect& frame, int resizing, double controlValue);
};
