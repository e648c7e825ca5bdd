#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIView.hpp"

// A self-drawn on/off button: each touch flips `value` between 0 and 1 and reports it;
// it paints a flat disc in its on colour or in `offColor`. Main thread.
class ToggleButton : public UIView {
public:
    // 1 is on; anything else is off.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Does not redraw by itself.
    void setValue(double value);
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    const UIColor& offColor() const noexcept { return offColor_; }
    void setOffColor(const UIColor& color) { offColor_ = color; }

    bool requiresConstraintBasedLayout() const override { return true; }
    void draw(const CGRect& rect) override;
    // Per touch, in the set's order: the value flips, the view redraws, the callback
    // hears the new value. The platform's own handling is not called.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    // What one touch does before the redraw and the callback.
    virtual void touched();

private:
    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 0;
    UIColor offColor_ = UIColor(0.169, 0.169, 0.169, 1);
};
