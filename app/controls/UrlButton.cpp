#include "app/controls/UrlButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool UrlButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    buttontitle::styleBordered(*this, 2);
    return true;
}
