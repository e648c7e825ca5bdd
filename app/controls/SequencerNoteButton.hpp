#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UILabel.hpp"

// A text label that acts as the on/off button of a sequencer step's note: each touch
// flips it, shows the state by the background colour and reports the value. Made from
// an interface file, which also turns user interaction on. Main thread.
class SequencerNoteButton : public UILabel {
public:
    // Above 0 is on.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Changes no colour by itself.
    void setValue(double value);
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // Stored only.
    bool isActive() const noexcept { return isActive_; }
    void setIsActive(bool active) { isActive_ = active; }

    // Per touch, in the set's order: on turns off (dark background), anything else on
    // (light background); a redraw; the callback hears the value.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    double value_ = 0;
    controlvalue::Callback callback_ = controlvalue::none();
    bool isActive_ = false;
};
