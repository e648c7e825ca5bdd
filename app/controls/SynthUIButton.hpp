#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

// The application's flat two-state button: every touch flips `value` and reports it
// through the callback rather than through control events; the background follows
// `value` each time the selected state is set. Made from an interface file. Main thread.
class SynthUIButton : public UIButton {
public:
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // Exactly 1 is on.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Changes no colour by itself.
    void setValue(double value);

    // Sets the platform state, then recolours from `value`, not from the state just
    // set: owners set both, and a selected button whose value is 0 stays dark on purpose.
    void setSelected(bool selected) override;
    // Per touch, in the set's order (two touches in one event toggle twice, as owners
    // expect one report per finger): `touched`, a redraw, the callback with `value`.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;
    // What one touch does to the button's state: the value flips and the selected
    // state follows it.
    virtual void touched();

private:
    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 0;
};
