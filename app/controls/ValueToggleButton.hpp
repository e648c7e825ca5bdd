#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

#include <optional>

// A push button whose `value` flips between 0 and 1 at each touch, with the selected
// state following and, where it has a pair of colours, the background showing `value`
// (not the selected state) each time the selected state is set. It reports every touch
// through its callback; the platform's own touch handling is not called. Main thread.
class ValueToggleButton : public UIButton {
public:
    // The background for `value` 1 and for any other value.
    struct Colors {
        UIColor on;
        UIColor off;
    };

    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // Exactly 1 is on.
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite. Changes no colour and draws nothing by
    // itself: owners that show a value set the selected state and ask for a redraw.
    void setValue(double value);

    // Sets the platform state, then the background from `value`, then asks for a redraw;
    // on every assignment, also of the state the button is in.
    void setSelected(bool selected) override;
    // Per touch, in the set's order (two fingers together toggle twice, one report
    // each): `touched`, a redraw, the callback with `value`, then `didReport`.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    ValueToggleButton(const char* owner, std::optional<Colors> colors, double initialValue = 0)
        : owner_(owner), colors_(std::move(colors)), value_(initialValue) {}

    // What one touch does: the value flips and the selected state follows it.
    virtual void touched();
    virtual void didReport() {}

private:
    const char* owner_;
    std::optional<Colors> colors_;
    controlvalue::Callback callback_ = controlvalue::none();
    double value_;
};
