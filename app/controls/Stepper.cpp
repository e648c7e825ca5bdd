/*
 * Turns a touch on the minus or plus region into a step of the value, reports the value through
 * the callback and lets the next draw pass show it. The setters mark the view for redraw, and
 * drawing hands the held button and the value's text to the style kit. The subclasses build on the
 * same stored value, hit test and pressed state, replacing the step, the text or the drawing
 * frame. Limits are applied by the touch handlers and not by `setValue`, so a value assigned from
 * outside may lie beyond them.
 */
#include "app/controls/Stepper.hpp"

#include "app/controls/ControlNumbers.hpp"
#include "app/controls/StepperStyleKit.hpp"

#include <cmath>

void Stepper::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setContentMode(UIViewContentMode::redraw);
}

bool Stepper::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setContentMode(UIViewContentMode::redraw);
    setUserInteractionEnabled(true);
    return true;
}

void Stepper::prepareForInterfaceBuilder() {
    setContentMode(UIViewContentMode::scaleAspectFit);
    setClipsToBounds(true);
}

void Stepper::setMinValue(double value) {
    if (controlnumbers::acceptsValue(value, "Stepper", "minimum")) minValue_ = value;
}

void Stepper::setMaxValue(double value) {
    if (controlnumbers::acceptsValue(value, "Stepper", "maximum")) maxValue_ = value;
}

void Stepper::setValue(double value) {
    if (!controlnumbers::acceptsValue(value, "Stepper", "value")) return;
    value_ = value;
    setNeedsDisplay();
}

void Stepper::setValuePressed(double pressed) {
    valuePressed_ = pressed;
    setNeedsDisplay();
}

int Stepper::buttonAt(CGPoint p) const {
    if (minusPath_.contains(p)) return 1;
    if (plusPath_.contains(p)) return 2;
    return 0;
}

void Stepper::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    const int button = buttonAt(touches.front()->location(this));
    if (button == 1 && minValue_ < value_) {
        setValue(value_ - 1);
        setValuePressed(1);
    } else if (button == 2 && value_ < maxValue_) {
        setValue(value_ + 1);
        setValuePressed(2);
    }
    // Runs after the value is stored, so an owner that reads `value()` in the callback sees the
    // new one. It also runs when no step was taken: at 4 with the default limits, a touch on plus
    // reports 4 again.
    callback_(value_);
    setNeedsDisplay();
}

void Stepper::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) setValuePressed(0);
}

std::string Stepper::valueText() const { return std::to_string(controlnumbers::truncated(value_)); }

void Stepper::draw(const CGRect&) {
    StepperStyleKit::drawStepper(CGRect(0, 0, bounds().size.width, bounds().size.height), ResizingBehavior::aspectFit,
                                 valuePressed_, valueText());
}

bool ParamStepper::initWithCoder(const NSCoder& coder) {
    if (!Stepper::initWithCoder(coder)) return false;
    // Set after the base class has decoded, so that the normalized range replaces the base
    // defaults of 0 and 4.
    setMinValue(0);
    setMaxValue(1);
    return true;
}

void ParamStepper::setParamMinValue(double value) {
    if (controlnumbers::acceptsValue(value, "ParamStepper", "minimum number")) paramMinValue_ = value;
}

void ParamStepper::setParamMaxValue(double value) {
    if (controlnumbers::acceptsValue(value, "ParamStepper", "maximum number")) paramMaxValue_ = value;
}

std::string ParamStepper::valueText() const {
    // With the default numbers 0 and 15, a value of 0.2 gives 0 + 0.2 × 15 and shows "3".
    return std::to_string(controlnumbers::rounded(paramMinValue_ + value() * (paramMaxValue_ - paramMinValue_)));
}

// The value snaps to whole steps k / `paramMaxValue`, so repeated steps neither stop
// short of an end nor pass it through rounding.
void ParamStepper::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    const int button = buttonAt(touches.front()->location(this));
    // The first test keeps the divisions below away from zero; without a positive maximum a touch
    // just reports the value.
    if (paramMaxValue_ > 0 && button != 0) {
        const double step = std::round(value() * paramMaxValue_);
        if (button == 1 && step - 1 >= 0) {
            setValue((step - 1) / paramMaxValue_);
            setValuePressed(1);
        } else if (button == 2 && (step + 1) / paramMaxValue_ <= maxValue() + 1e-9) {
            setValue((step + 1) / paramMaxValue_);
            setValuePressed(2);
        }
    }
    callback()(value());
    setNeedsDisplay();
}

std::string ChannelStepper::valueText() const {
    if (value() == 0) return "∞";
    return std::to_string(controlnumbers::truncated(value()));
}

// The channel stepper draws at the design size whatever its own.
void ChannelStepper::draw(const CGRect&) {
    StepperStyleKit::drawStepper(CGRect(0, 0, 109, 37), ResizingBehavior::aspectFit, valuePressed(), valueText());
}
