/*
 * Draws the slider from back to front in a 42 by 160 design space, which the scope maps onto the
 * frame: ticks, then the track over their middle, then the knob. The entry with a raw behaviour
 * converts it and forwards to the typed one.
 */
#include "app/controls/SliderStyleKit.hpp"

#include "app/controls/StyleKit.hpp"

#include <algorithm>
#include <array>

// The two limits may come in either order: they are sorted before the clamp, which requires low
// before high. With limits 120 and 5, a `sliderY` of 200 is drawn at 120.
void SliderStyleKit::drawVerticalSlider(const CGRect& frame, ResizingBehavior resizing, double sliderY, double minY,
                                        double maxY) {
    const stylekit::Scope scope(frame, resizing, kDesignSize);
    CGContext* c = scope.context();
    if (!c) return;
    const CGFloat s = scope.shadowScale();
    const UIColor darkest(0.235, 0.235, 0.252), dark(0.282, 0.282, 0.303), middle(0.243, 0.243, 0.263),
        lightest(0.388, 0.388, 0.409);
    const UIColor glow(141 / 255.0, 158 / 255.0, 154 / 255.0);
    const stylekit::Shadow drop{UIColor::black().withAlphaComponent(0.31), {0, 3}, 3};

    for (CGFloat y : {11, 28, 45, 61, 78, 95, 111, 128, 145})
        stylekit::fill(*c, stylekit::rectangle(CGRect(2, y, 38, 2)), UIColor(0.804, 0.8, 0.792, 0.3));
    stylekit::fill(*c, stylekit::roundedRectangle(CGRect(18, 5, 6, 150), 2), UIColor::white(0.133));

    // The knob, kept on the track whatever `sliderY` holds.
    const double k = std::clamp(sliderY, std::min(minY, maxY), std::max(minY, maxY));
    c->saveGState();
    // Moves the origin into the knob, so its shapes keep fixed coordinates. The body starts 13.5
    // above the origin, which puts its top edge exactly at `k`: for `k` 10 it spans 10 to 38.
    c->translateBy(21, k + 13.5);
    const CGPath body = stylekit::roundedRectangle(CGRect(-20, -13.5, 40, 28), 4);
    const std::array<UIColor, 5> colors{darkest, stylekit::mixed(darkest, dark, 0.5), dark, middle, lightest};
    // Two stops share 0.1, which makes a hard edge between the darkest colour and the half mix
    // instead of a blend.
    const std::array<CGFloat, 5> locations{0.1, 0.1, 0.19, 0.61, 1};
    stylekit::fillGradientWithShadow(*c, body, CGGradient::create(colors, locations), {0, 14.5}, {0, -13.5}, drop, s);
    stylekit::fillWithShadow(*c, stylekit::rectangle(CGRect(-16, -1.5, 32, 3)), glow, {glow, {0, 0}, 6}, s);
    // This faint black layer goes over the glowing bar as well as the body, so it must follow
    // both.
    stylekit::fillWithShadow(*c, body, UIColor::black().withAlphaComponent(0.042), drop, s);
    stylekit::fillInnerShadow(*c, body, {UIColor::black().withAlphaComponent(0.98), {-1, -1}, 2}, s);
    c->restoreGState();
}

void SliderStyleKit::drawVerticalSlider(const CGRect& frame, int resizing, double sliderY, double minY, double maxY) {
    if (auto r = stylekit::resizingFromRaw(resizing, "drawVerticalSliderWithFrame:resizing:sliderY:minY:maxY:"))
        drawVerticalSlider(frame, *r, sliderY, minY, maxY);
}
