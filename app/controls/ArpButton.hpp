#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIView.hpp"

// The arpeggiator's on/off button, drawn as a raised plate with an LED strip that glows
// when on, at its design size from the view's top-left corner. Main thread.
class ArpButton : public UIView {
public:
    // Above 0 is on.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Does not redraw by itself.
    void setValue(double value);
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }

    void draw(const CGRect& rect) override;
    // Per touch, in the set's order: the value becomes 1 if it was below 1, else 0; the
    // view redraws; the callback hears the value.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    double value_ = 0;
    controlvalue::Callback callback_ = controlvalue::none();
};
