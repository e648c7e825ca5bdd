/*
 * Draws the button from its value and reads its label settings from the interface file, handing
 * other keys to the base class.
 */
#include "app/controls/TopUIButton.hpp"

#include "app/controls/TopUIButtonStyleKit.hpp"

#include "platform/uikit/NSCoder.hpp"

#include <cmath>

void TopUIButton::draw(const CGRect&) {
    const CGRect b = bounds();
    TopUIButtonStyleKit::drawUIButton(CGRect(0, 0, b.width(), b.height()), 0, value() == 1, buttonText_,
                                      static_cast<double>(textSize_), UIColor(0.341, 0.349, 0.345, 1));
}

bool TopUIButton::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "buttonText") {
        const std::string* text = platform::archivedValue<std::string>(value);
        // A value of another type keeps the current text and returns false.
        if (text) buttonText_ = *text;
        return text != nullptr;
    }
    double size = 0;
    // A "textSize" that is no number falls through to the base class; 13.6 is rounded to 14.
    if (key == "textSize" && platform::archivedNumber(value, size)) {
        // Only a finite size in range becomes the integer; another keeps the one there is.
        if (std::isfinite(size) && size >= 1 && size <= 1000) textSize_ = static_cast<int>(std::lround(size));
        else controlvalue::refused("TopUIButton", "a text size that is not a finite number from 1 to 1000");
        // A refused number still counts as handled.
        return true;
    }
    return ToggleButton::setArchivedValue(key, value);
}
