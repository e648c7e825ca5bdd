#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "platform/uikit/UILabel.hpp"

#include <functional>

// A label whose whole-number value a finger drags like an invisible knob: right and up
// raise it. A touch that ends without having dragged reports a tap instead. It never
// writes its own text. Made from interface archives. Main thread.
class StepLabel : public UILabel {
public:
    using Callback = std::function<void(double)>;

    const Callback& tappedCallback() const noexcept { return tappedCallback_; }
    void setTappedCallback(Callback callback) { tappedCallback_ = std::move(callback); }
    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    double knobSensitivity() const noexcept { return knobSensitivity_; }
    void setKnobSensitivity(double sensitivity) noexcept { knobSensitivity_ = sensitivity; }
    double taper() const noexcept { return taper_; }
    void setTaper(double taper) noexcept { taper_ = taper; }
    // An inverted or non-finite range is refused (logged, unchanged).
    ClosedRange<double> valueRange() const noexcept { return valueRange_; }
    void setValueRange(ClosedRange<double> range);

    double value() const noexcept { return value_; }
    // Clamped to the range and rounded to a whole number (halves away from zero); the
    // knob follows linearly. A value that is not finite is refused (logged, unchanged).
    virtual void setValue(double value);

    // The invisible knob, 0...1 during drags; every assignment redraws the label.
    double knobValue() const noexcept { return knobValue_; }
    void setKnobValue(double knob);
    bool didMove() const noexcept { return didMove_; }
    double oldValue() const noexcept { return oldValue_; }
    double lastX() const noexcept { return lastX_; }
    double lastY() const noexcept { return lastY_; }

    // One drag step to a point of the label.
    virtual void handleDrag(CGPoint to);

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

protected:
    // How far the value must move from where the touch began to count as a drag.
    virtual double dragThreshold() const noexcept { return 1; }
    // Stores a value already checked; the classes' setters use it.
    void storeValue(double value) noexcept { value_ = value; }
    void setOldValue(double value) noexcept { oldValue_ = value; }

private:
    Callback tappedCallback_ = [](double) {};
    Callback callback_ = [](double) {};
    double lastX_ = 0;
    double lastY_ = 0;
    double knobSensitivity_ = 0.0045;
    bool didMove_ = false;
    ClosedRange<double> valueRange_{1, 16};
    double taper_ = 1;
    double value_ = 0;
    double oldValue_ = 0;
    double knobValue_ = 0.5;
};
