#pragma once

#include "platform/uikit/UIButton.hpp"

// A button that shows only its image, scaled to fit and filling its bounds; interface files
// use it by class name. Main thread.
class CustomSocialButton : public UIButton {
public:
    void layoutSubviews() override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    void setUp();
};
