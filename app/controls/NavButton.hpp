#pragma once

#include "app/controls/ValueToggleButton.hpp"

// A push button with a value of 0 or 1 that toggles on touch and shows its state by its
// background colour, which follows `value` whenever the selected state is set. Main thread.
class NavButton : public ValueToggleButton {
public:
    NavButton()
        : ValueToggleButton("NavButton", Colors{UIColor(0.337255, 0.337255, 0.360784, 1),
                                                UIColor(0.258824, 0.258824, 0.282353, 1)}) {}

protected:
    bool initWithCoder(const NSCoder& coder) override;
};
