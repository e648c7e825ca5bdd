#pragma once

#include "platform/uikit/UIView.hpp"

// The marker of a finger on a vertical pad, drawn by `TouchPointStyleKit` into
// (`x`, `y`, `width`, `width`) of its view. Main thread.
class TouchPoint : public UIView {
public:
    double x() const noexcept { return x_; }
    double y() const noexcept { return y_; }
    double width() const noexcept { return width_; }

    void draw(const CGRect& rect) override;

private:
    double x_ = 0;
    double y_ = 0;
    double width_ = 61;
};
