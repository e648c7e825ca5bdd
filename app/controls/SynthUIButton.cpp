#include "app/controls/SynthUIButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool SynthUIButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    buttontitle::styleBordered(*this, 4);
    return true;
}
