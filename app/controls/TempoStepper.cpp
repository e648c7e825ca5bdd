/*
 * Turns touches into a whole-number tempo. A touch either steps the tempo through a button or
 * records where a drag starts, and later moves go through handleDrag. Both routes end in setValue,
 * which keeps the range, the stored tempo and the knob position in step, so a drag after a button
 * press continues from the stepped tempo.
 */
#include "app/controls/TempoStepper.hpp"

#include "app/controls/ControlNumbers.hpp"
#include "app/controls/TempoStyleKit.hpp"
#include "framework/Common/Internals/Taper.hpp"

#include <cmath>

bool TempoStepper::initWithCoder(const NSCoder& coder) {
    if (!Stepper::initWithCoder(coder)) return false;
    // Both touch areas repeat the button rectangles in TempoStyleKit, in the same 82 by 77 space
    // that draw uses; change them together.
    setMinusPath(UIBezierPath::roundedRect(CGRect(3.5, 38.5, 35, 32), 1));
    setPlusPath(UIBezierPath::roundedRect(CGRect(43.5, 38.5, 35, 32), 1));
    setMaxValue(360);
    setMinValue(60);
    range_ = {60, 360};
    storeValue(120);
    return true;
}

void TempoStepper::setValue(double value) {
    if (!controlnumbers::acceptsValue(value, "TempoStepper", "tempo")) return;
    if (!controlnumbers::acceptsRange({minValue(), maxValue()}, "TempoStepper", "tempo range")) return;
    range_ = {minValue(), maxValue()};
    storeValue(std::round(range_.clamp(value)));
    // The knob follows the unrounded argument: 120.3 stores 120 but keeps the 0.3, so a slow drag
    // in small steps still adds up.
    knobValue_ = unclampedNormalized(value, range_, taper_);
    setNeedsDisplay();
}

std::string TempoStepper::valueText() const { return Stepper::valueText() + " bpm"; }

void TempoStepper::handleDrag(CGPoint to) {
    double knob = knobValue_ + (to.x - lastX_) * knobSensitivity_;
    // View y grows downward, so subtracting makes an upward drag raise the tempo. At sensitivity
    // 0.005, 10 points up add 0.05 to the knob.
    knob -= (to.y - lastY_) * knobSensitivity_;
    knobValue_ = ClosedRange<double>{0, 1}.clamp(knob);
    setValue(denormalized(knobValue_, range_, taper_));
    callback()(value());
    lastX_ = to.x;
    lastY_ = to.y;
}

void TempoStepper::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    const CGPoint p = touches.front()->location(this);
    const int button = buttonAt(p);
    if (button == 1 && minValue() < value()) {
        setValue(value() - 1);
        setValuePressed(1);
    } else if (button == 2 && value() < maxValue()) {
        setValue(value() + 1);
        setValuePressed(2);
    } else if (tempoPath_.contains(p)) {
        lastX_ = p.x;
        lastY_ = p.y;
    }
    // Reported for every non-empty touch, even one that left the tempo unchanged.
    callback()(value());
    setNeedsDisplay();
}

void TempoStepper::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    // A finger that pressed a button never drags.
    if (valuePressed() != 0) return;
    for (const auto& touch : touches) handleDrag(touch->location(this));
}

void TempoStepper::draw(const CGRect&) {
    TempoStyleKit::drawTempoStepper(CGRect(0, 0, 82, 77), ResizingBehavior::aspectFit, valuePressed(), valueText());
}
