/*
 * Maps the fraction to an icon index, then strokes four waveforms from left to right with the
 * matching one highlighted. Points are given as fractions to a box built from the frame.
 */
#include "app/controls/LFOPickerStyleKit.hpp"

#include "app/controls/WaveformPickerBox.hpp"
#include "platform/uikit/CGContext.hpp"

// An upper bound belongs to its own band, so 0.3 gives 0 and 0.31 gives 1; NaN fails all four
// tests and ends at -1.
int LFOPickerStyleKit::litIcon(double fraction) noexcept {
    if (fraction <= 0.3) return 0;
    if (fraction <= 0.6) return 1;
    if (fraction <= 0.85) return 2;
    if (fraction <= 1) return 3;
    return -1;
}

void LFOPickerStyleKit::drawLFOWaveformPicker(const CGRect& frame, double fraction) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const UIColor highlight(0.5034, 0.6151, 0.7451);
    const UIColor plain(0.533, 0.533, 0.533);
    // -1 equals no icon index, so all four are then drawn plain.
    const int lit = litIcon(fraction);
    auto color = [&](int icon) { return icon == lit ? highlight : plain; };
    const WaveformPickerBox box(frame, 0.99492, 0.97436);
    constexpr CGFloat sawTop = 0.375, sawBottom = 0.775;
    context->saveGState();
    box.strokeSine(*context, 0.051, 0.182, 0.325, 0.75, color(0));
    box.strokeLines(*context,
                    {{0.323, 0.524}, {0.323, 0.333}, {0.3925, 0.333}, {0.3925, 0.714}, {0.462, 0.714}, {0.462, 0.524}},
                    color(1));
    box.strokeLines(*context, {{0.601, sawBottom}, {0.667, sawTop}, {0.667, sawBottom}}, color(2));
    box.strokeLines(*context, {{0.854, sawBottom}, {0.854, sawTop}, {0.920, sawBottom}}, color(3));
    context->restoreGState();
}
