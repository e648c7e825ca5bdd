#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

// A push button that steps through the filter's four routings (0 bypass, 1 layers 1 and
// 2, 2 layer 1, 3 layer 2) on each touch and shows the routing as its title, updated on
// the main queue after the touch. Made from an interface file. Main thread.
class FilterToggleButton : public UIButton {
public:
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    double value() const noexcept { return value_; }
    // Refused (logged, unchanged) when not finite.
    void setValue(double value);

    // The normal title from the routing; a value that is none of 0 to 3 becomes 0 with
    // the title "Bypass".
    void updateTitle();
    // Per touch, in the set's order: one routing further (4 wraps to 0), the title
    // queued, a redraw, then the callback with the routing.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    void queueTitleUpdate();

    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 0;
};
