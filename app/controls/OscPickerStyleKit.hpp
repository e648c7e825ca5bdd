#pragma once

#include "platform/uikit/CGGeometry.hpp"

// The oscillator waveform picker's artwork: five icons in a row (sine, triangle, square,
// saw, pulse), the one of the fraction's band lit. Drawn relative to the frame, with no
// resizing behaviour. Main thread, inside a draw pass; without a context it draws nothing.
class OscPickerStyleKit {
public:
    static void drawOscWaveformPicker(const CGRect& frame, double fraction);
    // The icon lit for a fraction: 0 up to 0.2 (below 0 included), then one per fifth up
    // to 1; -1 above 1 or for a fraction that is not a number.
    static int litIcon(double fraction) noexcept;
};
