#pragma once

#include "app/controls/VLQuorvaneControl.hpp"

#include "framework/Common/Internals/ClosedRange.hpp"
#include "platform/uikit/UIView.hpp"

#include <cstdint>
#include <memory>

class UIGestureRecognizer;

// The rotary control of the panels: a position from 0 to 1 (`knobValue`) mapped onto a
// real range through a taper (`value`). A finger moving (dx, dy) points adds
// (dx − dy) × `knobSensitivity` to the position, clamped to 0...1; a double tap (on a
// knob made from an interface archive) jumps to `presetKnobValue`. Every change the
// player makes is reported through `callback`; values set from code are not. The base
// draws nothing: subclasses draw the position. Numbers that are not finite and inverted
// ranges are refused from code (logged, state unchanged), so the callback only ever
// sees finite values. Main thread.
class Knob : public UIView, public VLQuorvaneControl {
public:
    // Position change per point of finger travel by default.
    static constexpr double kDefaultSensitivity = 0.005;

    bool onlyIntegers() const noexcept { return onlyIntegers_; }
    void setOnlyIntegers(bool value) { onlyIntegers_ = value; }
    const Callback& callback() const override { return callback_; }
    void setCallback(Callback callback) override;
    // An empty view that no knob shows.
    const std::shared_ptr<UIView>& lfoIndicator() const noexcept { return lfoIndicator_; }
    double taper() const noexcept { return taper_; }
    void setTaper(double taper);
    double originKnobValue() const noexcept { return originKnobValue_; }
    double presetKnobValue() const noexcept { return presetKnobValue_; }
    void setPresetKnobValue(double position);
    std::uint8_t assignedLFOs() const noexcept { return assignedLFOs_; }
    void setAssignedLFOs(std::uint8_t lfos) { assignedLFOs_ = lfos; }
    const ClosedRange<double>& range() const noexcept { return range_; }
    // Refused (logged, the last valid range kept) when inverted or not finite.
    bool setRange(ClosedRange<double> range);

    // The value: clamped into the range (and rounded, halves away from zero, with
    // `onlyIntegers`); setting it moves the position to the unclamped inverse mapping of
    // the number given and redraws. Never calls the callback.
    double value() const override { return value_; }
    void setValue(double value) override;

    // The position; assigning it (unclamped) derives the value and redraws. Never calls
    // the callback.
    double knobValue() const noexcept { return knobValue_; }
    void setKnobValue(double position);

    double knobFill() const noexcept { return knobFill_; }
    void setKnobFill(double fill) { knobFill_ = fill; }
    double knobSensitivity() const noexcept { return knobSensitivity_; }
    void setKnobSensitivity(double sensitivity);
    double lastX() const noexcept { return lastX_; }
    double lastY() const noexcept { return lastY_; }

    // One drag step to a touch location in the knob's coordinates.
    virtual void applyDrag(double x, double y);
    // Moves to `position` as the player would: derives the value, reports it, redraws.
    void moveKnob(double position);
    // The double tap's action: back to `presetKnobValue`.
    void doubleTapped();
    // The recogniser of the double tap; none on a knob made from a frame.
    const std::shared_ptr<UIGestureRecognizer>& doubleTapRecognizer() const noexcept { return doubleTap_; }

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

    // The design-time preview: aspect fit, clipped to its bounds.
    void prepareForInterfaceBuilder();
    bool requiresConstraintBasedLayout() const override { return true; }

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

    // Derives the value from a position and redraws.
    void placeKnob(double position);

private:
    bool onlyIntegers_ = false;
    Callback callback_ = [](double) {};
    std::shared_ptr<UIView> lfoIndicator_;
    double taper_ = 1.0;
    double originKnobValue_ = 0;
    double presetKnobValue_ = 0;
    std::uint8_t assignedLFOs_ = 0;
    ClosedRange<double> range_{0, 1};
    double value_ = 0;
    double knobValue_ = 0;
    double knobFill_ = 0;
    double knobSensitivity_ = kDefaultSensitivity;
    double lastX_ = 0;
    double lastY_ = 0;
    std::shared_ptr<UIGestureRecognizer> doubleTap_;
};
