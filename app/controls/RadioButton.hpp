#pragma once

#include "app/controls/ControlValue.hpp"

#include "platform/uikit/UIButton.hpp"

#include <memory>
#include <optional>
#include <vector>

// A selectable push button with strongly rounded corners: a touch clears the other
// buttons of its group, then toggles this one and reports 1 or 0. Main thread.
class RadioButton : public UIButton {
public:
    // Held weakly: the buttons belong to their screen.
    void setAlternateButton(std::optional<std::vector<std::weak_ptr<RadioButton>>> buttons) {
        alternateButton_ = std::move(buttons);
    }
    const controlvalue::Callback& callback() const noexcept { return callback_; }
    void setCallback(controlvalue::Callback callback) { callback_ = std::move(callback); }
    // 1 while selected, else 0.
    double value() const noexcept { return value_; }

    // Sets the platform state, recolours, sets `value` from it and redraws.
    void setSelected(bool selected) override;
    // Every other button of the group, in list order, becomes unselected; no callback
    // of theirs runs.
    void deselectAlternateButtons();
    // Once per touch event, however many touches began: the group is cleared, the
    // platform's own handling runs, the button toggles and the callback hears `value`.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    void awakeFromNib() override;

private:
    std::optional<std::vector<std::weak_ptr<RadioButton>>> alternateButton_;
    controlvalue::Callback callback_ = controlvalue::none();
    double value_ = 0;
};
