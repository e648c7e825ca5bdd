#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIView.hpp"

// The arpeggiator's direction selector: three segments (0 up, 1 up and down, 2 down)
// drawn at design size from the view's top-left corner; a touch selects the segment
// under it by its horizontal position in bands of `width` points. Main thread.
class ArpDirectionButton : public UIView {
public:
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    double width() const noexcept { return width_; }
    // Refused (logged, unchanged) when negative or not finite.
    void setWidth(double width);
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Does not redraw by itself.
    void setValue(double value);

    void draw(const CGRect& rect) override;
    // Per touch, in the set's order: 0 for 0 ≤ x < width, 1 for width ≤ x ≤ 2 × width,
    // else 2 (also left of the view); the view redraws; the callback hears the value.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    controlvalue::Callback callback_ = controlvalue::none();
    double width_ = 35;
    double value_ = 0;
};
