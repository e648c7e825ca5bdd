/*
 * Sets a button's title label to a single line that shrinks to the width before anything is
 * clipped.
 */
#include "app/controls/ButtonTitle.hpp"

#include "platform/uikit/UIButton.hpp"

namespace buttontitle {

void fitOneLine(UIButton& button) {
    UILabel& label = *button.titleLabel();
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setLineBreakMode(NSLineBreakMode::byClipping);
}

} // namespace buttontitle
