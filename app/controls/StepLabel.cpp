/*
 * Turns finger travel into a knob position and that into a whole-number value. `touchesBegan`
 * records the starting point and value, each move adds its distance times the sensitivity, and
 * `touchesEnded` reports a tap if no move went past the threshold.
 */
#include "app/controls/StepLabel.hpp"

#include "app/controls/ControlNumbers.hpp"
#include "framework/Common/Internals/Taper.hpp"

#include <cmath>

void StepLabel::setValueRange(ClosedRange<double> range) {
    if (!controlnumbers::acceptsRange(range, "StepLabel", "value range")) return;
    valueRange_ = range;
}

void StepLabel::setValue(double value) {
    if (!controlnumbers::acceptsValue(value, "StepLabel", "value")) return;
    // Only the stored value is rounded; the knob below keeps the fraction, so small drag steps add
    // up. In the range 1 to 16 a 10-point drag moves the knob 0.045, or 0.675 of a step, at the
    // default settings.
    value_ = std::round(valueRange_.clamp(value));
    // The knob follows linearly whatever the taper.
    setKnobValue(unclampedNormalized(value, valueRange_, 1));
}

void StepLabel::setKnobValue(double knob) {
    knobValue_ = knob;
    setNeedsDisplay();
}

void StepLabel::handleDrag(CGPoint to) {
    double knob = knobValue_ + (to.x - lastX_) * knobSensitivity_;
    // View coordinates grow downwards, so y is subtracted to make an upward drag raise the value.
    knob -= (to.y - lastY_) * knobSensitivity_;
    setKnobValue(ClosedRange<double>{0, 1}.clamp(knob));
    setValue(denormalized(knobValue_, valueRange_, taper_));
    // The comparison is strict and the values here are whole: from 5, reaching 6 still ends as a
    // tap, and 7 is a drag.
    if (std::fabs(value() - oldValue_) > dragThreshold()) didMove_ = true;
    callback_(value());
    lastX_ = to.x;
    lastY_ = to.y;
}

void StepLabel::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    didMove_ = false;
    oldValue_ = value();
    const CGPoint p = touches.front()->location(this);
    lastX_ = p.x;
    lastY_ = p.y;
}

void StepLabel::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) handleDrag(touch->location(this));
}

void StepLabel::touchesEnded(const UITouchSet&, const UIEvent*) {
    if (!didMove_) tappedCallback_(value());
}
