#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

// A push button with a value of 0 or 1 that toggles on touch and shows its state by its
// background colour, which follows `value` whenever the selected state is set. Main thread.
class NavButton : public UIButton {
public:
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // 1 is selected.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Neither recolours nor redraws.
    void setValue(double value);

    // Sets the platform state, then the background from `value`, then redraws.
    void setSelected(bool selected) override;
    // Per touch, in the set's order: `willToggle`, the value flips, the selected state
    // follows, the button redraws, the callback hears the value.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;
    // Runs before each touch toggles the button.
    virtual void willToggle() {}

private:
    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 0;
};
