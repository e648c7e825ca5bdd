#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIView.hpp"

// A self-drawn sliding switch: a dark track with a knob that sits left when off and
// right when on, drawn at its design size from the view's top-left corner. Each touch
// flips it and reports 1 or 0. Main thread.
class ToggleSwitch : public UIView {
public:
    bool isOn() const noexcept { return isOn_; }
    // Does not redraw by itself.
    void setIsOn(bool on) { isOn_ = on; }
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }

    void draw(const CGRect& rect) override;
    // Per touch, in the set's order: flips, redraws, reports 1 (on) or 0 (off).
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

private:
    bool isOn_ = false;
    controlvalue::Callback callback_ = controlvalue::none();
};
