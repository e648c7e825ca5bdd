#include "app/controls/ButtonTitle.hpp"

#include "platform/uikit/UIButton.hpp"

namespace buttontitle {

void fitOneLine(UIButton& button) {
    UILabel& label = *button.titleLabel();
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setLineBreakMode(NSLineBreakMode::byClipping);
}

void styleBordered(UIButton& button, CGFloat cornerRadius) {
    button.setClipsToBounds(true);
    button.layer().setCornerRadius(cornerRadius);
    button.layer().setBorderWidth(1);
    fitOneLine(button);
}

} // namespace buttontitle
