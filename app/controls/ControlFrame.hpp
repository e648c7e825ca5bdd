#pragma once

#include "platform/uikit/UIView.hpp"

// A decorative frame made from an interface file: its layer shows neither border nor
// background of its own. Main thread.
class ControlFrame : public UIView {
protected:
    bool initWithCoder(const NSCoder& coder) override;
};
