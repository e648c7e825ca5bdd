#pragma once

#include "app/controls/ParameterController.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <string>

class InstrumentParameter;

// A small horizontal stepper drawn by `StepperStyleKit`: a minus button, a value box and
// a plus button. A touch on a button moves the whole-number value by one within
// `minValue`...`maxValue`; every touch that begins on it reports the value. Main thread.
class Stepper : public UIView {
public:
    using Callback = std::function<void(double)>;

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // The buttons' touch regions, in view coordinates. They stay where the 109 by 37
    // design puts them whatever the view's size, as the panels' layouts expect: a
    // larger stepper draws larger but is touched in its top-left 109 by 37 points.
    const UIBezierPath& minusPath() const noexcept { return minusPath_; }
    const UIBezierPath& plusPath() const noexcept { return plusPath_; }

    // Values that are not finite are refused (logged, unchanged).
    double minValue() const noexcept { return minValue_; }
    void setMinValue(double value);
    double maxValue() const noexcept { return maxValue_; }
    void setMaxValue(double value);
    double value() const noexcept { return value_; }
    // Every assignment redraws.
    virtual void setValue(double value);

    // The button held: 0 none, 1 minus, 2 plus. A cancelled touch leaves it, as the
    // platform's handling of a cancel does not reach the stepper; the highlight stays
    // until the next touch on the stepper ends.
    double valuePressed() const noexcept { return valuePressed_; }
    // Kept for owners; the drawing shows the value.
    const std::string& text() const noexcept { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // The text the box shows for the value.
    virtual std::string valueText() const;

    bool requiresConstraintBasedLayout() const override { return true; }
    // Design-time preview: the drawing keeps its aspect and stays inside the bounds.
    void prepareForInterfaceBuilder();
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    void setMinusPath(UIBezierPath path) { minusPath_ = std::move(path); }
    void setPlusPath(UIBezierPath path) { plusPath_ = std::move(path); }
    void setValuePressed(double pressed);
    // Stores a value already checked; the classes' setters use it.
    void storeValue(double value) noexcept { value_ = value; }
    // Which button a point of the view lies on: 1 minus, 2 plus, 0 neither.
    int buttonAt(CGPoint p) const;

private:
    Callback callback_ = [](double) {};
    UIBezierPath minusPath_ = UIBezierPath::roundedRect(CGRect(0.5, 2, 35, 32), 1);
    UIBezierPath plusPath_ = UIBezierPath::roundedRect(CGRect(70.5, 2, 35, 32), 1);
    double minValue_ = 0;
    double maxValue_ = 4;
    double value_ = 0;
    double valuePressed_ = 0;
    std::string text_ = "0";
};

// A stepper bound to one instrument parameter: its value is the parameter's normalized
// value, moved in whole steps of 1 / `paramMaxValue`; the box shows the matching number
// between `paramMinValue` and `paramMaxValue`.
class ParamStepper : public Stepper, public ParameterController {
public:
    using Callback = Stepper::Callback;

    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    const Callback& callback() const override { return Stepper::callback(); }
    void setCallback(Callback callback) override { Stepper::setCallback(std::move(callback)); }
    double paramMinValue() const noexcept { return paramMinValue_; }
    void setParamMinValue(double value);
    double paramMaxValue() const noexcept { return paramMaxValue_; }
    void setParamMaxValue(double value);

    std::string valueText() const override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    double paramMinValue_ = 0;
    double paramMaxValue_ = 15;
};

// A stepper for a MIDI channel: 0 shows "∞" (every channel), any other value its number.
class ChannelStepper : public Stepper {
public:
    std::string valueText() const override;
    void draw(const CGRect& rect) override;
};
