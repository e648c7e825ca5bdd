/*
 * Gives the decoded button its clipping, rounded border and one-line title, once the base class
 * has decoded.
 */
#include "app/controls/UrlButton.hpp"

#include "app/controls/ButtonTitle.hpp"

bool UrlButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(2);
    layer().setBorderWidth(1);
    buttontitle::fitOneLine(*this);
    return true;
}
