#pragma once

#include "platform/uikit/UIControl.hpp"

#include <functional>
#include <optional>

// A fader drawn by `SliderStyleKit`: a grooved track, tick marks and a lit knob that a
// finger drags up and down. While a touch that began on the knob is tracked, the value
// is reported mapped onto -12...12. Placed by interface archives. Main thread.
class VerticalSlider : public UIControl {
public:
    using Callback = std::function<void(double)>;

    static constexpr CGSize kKnobSize{40, 28};
    static constexpr double kBarMargin = 20;

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    double minValue() const noexcept { return minValue_; }
    void setMinValue(double value) noexcept { minValue_ = value; }
    double maxValue() const noexcept { return maxValue_; }
    void setMaxValue(double value) noexcept { maxValue_ = value; }
    double currentValue() const noexcept { return currentValue_; }
    void setCurrentValue(double value) noexcept { currentValue_ = value; }

    // The knob's touch region: none until the slider is loaded from an archive, then
    // where the knob is after every drag step.
    const std::optional<CGRect>& knobRect() const noexcept { return knobRect_; }
    double barLength() const noexcept { return barLength_; }
    bool isSliding() const noexcept { return isSliding_; }
    double sliderY() const noexcept { return sliderY_; }
    double sliderValue() const noexcept { return sliderValue_; }
    // Stores the fraction and moves the knob. The knob's place is computed from
    // `currentValue`, not from the new fraction, as the drag sets both in step.
    void setSliderValue(double value);

    bool requiresConstraintBasedLayout() const override { return true; }
    // Design-time preview: places the knob's touch region and the travel as loading does.
    void prepareForInterfaceBuilder() { placeKnob(); }
    bool beginTracking(const UITouch& touch, const UIEvent* event) override;
    bool continueTracking(const UITouch& touch, const UIEvent* event) override;
    void endTracking(const UITouch* touch, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    void awakeFromNib() override;

private:
    void placeKnob();

    Callback callback_ = [](double) {};
    double minValue_ = 0;
    double maxValue_ = 1;
    double currentValue_ = 0.5;
    std::optional<CGRect> knobRect_;
    double barLength_ = 132;
    bool isSliding_ = false;
    double sliderY_ = 0;
    double sliderValue_ = 0.5;
};
