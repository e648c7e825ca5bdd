#pragma once

#include "app/controls/ToggleButton.hpp"

// A toggle button drawn as a small LED bar that glows when on, at its design size from
// the view's top-left corner. Main thread.
class LedButton : public ToggleButton {
public:
    void draw(const CGRect& rect) override;
};
