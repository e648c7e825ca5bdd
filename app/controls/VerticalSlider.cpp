/*
 * Turns a vertical drag that begins on the knob into a value between the minimum and the maximum
 * and reports it through the callback. Loading from an archive places the knob's touch region and
 * measures the travel. A touch inside that region starts the drag, each move then works out value,
 * knob position and region in that order, and lifting the finger ends it.
 */
#include "app/controls/VerticalSlider.hpp"

#include "app/controls/SliderStyleKit.hpp"
#include "framework/Common/Internals/Taper.hpp"

#include <cmath>

void VerticalSlider::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    setContentMode(UIViewContentMode::redraw);
}

bool VerticalSlider::initWithCoder(const NSCoder& coder) {
    if (!UIControl::initWithCoder(coder)) return false;
    setUserInteractionEnabled(true);
    setContentMode(UIViewContentMode::redraw);
    return true;
}

void VerticalSlider::awakeFromNib() {
    UIControl::awakeFromNib();
    placeKnob();
}

void VerticalSlider::placeKnob() {
    knobRect_ = CGRect(0, sliderY_, kKnobSize.width, kKnobSize.height);
    barLength_ = bounds().size.height - 2 * kBarMargin;
}

// `sliderY_` is the knob's top edge, measured down from the top of the view. In a view 172 high
// the travel is 132, so a value of 0.5 with a maximum of 1 gives 172 - 20 - 66 - 14 = 72, and the
// knob's centre lies at 86.
void VerticalSlider::setSliderValue(double value) {
    sliderValue_ = value;
    sliderY_ = bounds().size.height - kBarMargin - currentValue_ * barLength_ / maxValue_ - kKnobSize.height / 2;
}

bool VerticalSlider::beginTracking(const UITouch& touch, const UIEvent*) {
    // A slider that was never loaded has no knob to take hold of: the touch is ignored.
    if (knobRect_ && knobRect_->contains(touch.location(this))) isSliding_ = true;
    return true;
}

bool VerticalSlider::continueTracking(const UITouch& touch, const UIEvent*) {
    if (!isSliding_) return true;
    // Without travel or with a zero maximum the value would not be a number.
    if (!(barLength_ > 0) || maxValue_ == 0 || !std::isfinite(maxValue_)) return true;
    const double y = touch.location(this).y;
    currentValue_ = (bounds().size.height - kBarMargin - y) * maxValue_ / barLength_;
    if (currentValue_ < minValue_) currentValue_ = minValue_;
    if (currentValue_ > maxValue_) currentValue_ = maxValue_;
    setSliderValue((currentValue_ - minValue_) / (maxValue_ - minValue_));
    // The touch region copies `sliderY_`, so it is placed after the new position is known.
    placeKnob();
    callback_(unclampedDenormalized(currentValue_, ClosedRange<double>{-12, 12}, 1));
    setNeedsDisplay();
    return true;
}

void VerticalSlider::endTracking(const UITouch*, const UIEvent*) { isSliding_ = false; }

void VerticalSlider::draw(const CGRect&) {
    SliderStyleKit::drawVerticalSlider(CGRect(0, 0, 42, 160), ResizingBehavior::aspectFit, sliderY_, 0, 132);
}
