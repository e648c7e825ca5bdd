#pragma once

#include "platform/uikit/CGGeometry.hpp"

// The LFO waveform picker's artwork: four icons in a row (sine, square, rising saw,
// falling saw), the one of the fraction's band lit. Drawn relative to the frame, with no
// resizing behaviour. Main thread, inside a draw pass; without a context it draws nothing.
class LFOPickerStyleKit {
public:
    static void drawLFOWaveformPicker(const CGRect& frame, double fraction);
    // The icon lit for a fraction: 0 up to 0.3, 1 up to 0.6, 2 up to 0.85, 3 up to 1;
    // -1 above 1 or for a fraction that is not a number.
    static int litIcon(double fraction) noexcept;
};
