/*
 * Makes a button that carries an empty title and stretches its image view over its whole bounds at
 * each layout.
 */
#include "app/PopUpControllers/CustomSocialButton.hpp"

#include "platform/uikit/UIImageView.hpp"

void CustomSocialButton::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    setUp();
}

bool CustomSocialButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setUp();
    return true;
}

// Shared by both ways of creation, in code and from an interface file.
void CustomSocialButton::setUp() { setTitle(std::string(), UIControlStateNormal); }

void CustomSocialButton::layoutSubviews() {
    UIButton::layoutSubviews();
    // The image view exists once the button has an image.
    if (const auto& image = imageView()) {
        image->setContentMode(UIViewContentMode::scaleAspectFit);
        // Set after the base layout, so this frame is the one that stays.
        image->setFrame(bounds());
        image->setClipsToBounds(true);
    }
}
