#pragma once

#include "app/controls/Stepper.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"

// A tempo box drawn by `TempoStyleKit`: the tempo over a minus and a plus button. The
// buttons step it by 1; a drag that begins on the display moves it like an invisible
// knob over `minValue`...`maxValue`. Placed by interface archives. Main thread.
class TempoStepper : public Stepper {
public:
    const UIBezierPath& tempoPath() const noexcept { return tempoPath_; }
    double knobSensitivity() const noexcept { return knobSensitivity_; }
    void setKnobSensitivity(double sensitivity) noexcept { knobSensitivity_ = sensitivity; }
    double taper() const noexcept { return taper_; }
    void setTaper(double taper) noexcept { taper_ = taper; }
    ClosedRange<double> range() const noexcept { return range_; }
    double knobValue() const noexcept { return knobValue_; }

    // Clamped to `minValue`...`maxValue` and rounded to a whole number (halves away from
    // zero), the knob following with the taper; redraws. Refused (logged, unchanged)
    // when not finite or while `minValue` exceeds `maxValue`.
    void setValue(double value) override;
    std::string valueText() const override;

    void handleDrag(CGPoint to);

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    UIBezierPath tempoPath_ = UIBezierPath::roundedRect(CGRect(3.5, 0.5, 75, 32), 1);
    double knobSensitivity_ = 0.005;
    double lastX_ = 0;
    double lastY_ = 0;
    double taper_ = 1;
    ClosedRange<double> range_{0, 1};
    // A stepper fresh from an archive shows 120 with its knob still at 0.5, so its first
    // drag starts from the middle of the range: the tempo is stored without the setter.
    double knobValue_ = 0.5;
};
