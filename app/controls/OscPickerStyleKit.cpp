/*
 * Strokes five waveform icons from left to right across the frame and highlights the one whose
 * index matches the fraction. The shapes share one top and one bottom line, so they look equally
 * tall.
 */
#include "app/controls/OscPickerStyleKit.hpp"

#include "app/controls/WaveformPickerBox.hpp"
#include "platform/uikit/CGContext.hpp"

// The tests run in rising order, so an upper bound is enough for each band: 0.5 fails 0.2 and 0.4,
// passes 0.6 and gives 2.
int OscPickerStyleKit::litIcon(double fraction) noexcept {
    if (fraction <= 0.2) return 0;
    if (fraction <= 0.4) return 1;
    if (fraction <= 0.6) return 2;
    if (fraction <= 0.8) return 3;
    if (fraction <= 1) return 4;
    return -1;
}

void OscPickerStyleKit::drawOscWaveformPicker(const CGRect& frame, double fraction) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const UIColor highlight(0.6588, 0.7725, 0.902);
    const UIColor plain(0.5373, 0.5725, 0.6078);
    const int lit = litIcon(fraction);
    auto color = [&](int icon) { return icon == lit ? highlight : plain; };
    const WaveformPickerBox box(frame, 0.99614, 0.97436);
    // The middle is (0.342 + 0.737) / 2 = 0.5395, the height where the square begins and ends and
    // the saw's last stroke stops.
    constexpr CGFloat top = 0.342, bottom = 0.737, mid = (top + bottom) / 2;
    context->saveGState();
    box.strokeSine(*context, 0.042, 0.139, top, bottom, color(0));
    box.strokeLines(*context, {{0.244, bottom}, {0.285, top}, {0.326, bottom}}, color(1));
    box.strokeLines(*context,
                    {{0.439, mid}, {0.439, top}, {0.491, top}, {0.491, bottom}, {0.543, bottom}, {0.543, mid}},
                    color(2));
    box.strokeLines(*context, {{0.659, bottom}, {0.717, top}, {0.717, bottom}, {0.775, mid}}, color(3));
    box.strokeLines(*context,
                    {{0.884, bottom}, {0.907, bottom}, {0.907, top}, {0.93, top}, {0.93, bottom}, {0.96, bottom}},
                    color(4));
    context->restoreGState();
}
