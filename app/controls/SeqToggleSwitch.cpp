#include "app/controls/SeqToggleSwitch.hpp"

bool SeqToggleSwitch::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setBorderWidth(1);
    layer().setCornerRadius(1);
    layer().setBorderColor(UIColor(0.078431, 0.105882, 0.133333, 1));
    return true;
}
