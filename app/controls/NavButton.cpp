#include "app/controls/NavButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool NavButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    buttontitle::styleBordered(*this, 2);
    return true;
}
