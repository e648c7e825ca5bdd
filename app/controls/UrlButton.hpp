#pragma once

#include "platform/uikit/UIButton.hpp"

// A plain bordered button for links; touches are the platform button's. Made from an
// interface file. Main thread.
class UrlButton : public UIButton {
protected:
    bool initWithCoder(const NSCoder& coder) override;
};
