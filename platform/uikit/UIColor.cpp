/*
 * Builds colours from raw components or from a pattern image and reads them back in two ways. The
 * component getters return what was stored, while drawing takes a clamped copy. Greys set all
 * three channels to one value, and the named colours are fixed values. The pattern flag tells the
 * two kinds apart, and the component readers test it first.
 */
#include "platform/uikit/UIColor.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Infinity and NaN give 0, so positive infinity does not become 1; finite values go to the nearer
// bound, such as 1.5 to 1.
double clampUnit(CGFloat v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

} // namespace

UIColor::UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

UIColor UIColor::white(CGFloat white, CGFloat alpha) {
    return UIColor(white, white, white, alpha);
}

UIColor UIColor::patternImage(std::shared_ptr<const UIImage> image) {
    UIColor c;
    c.pattern_ = std::move(image);
    // A flag apart from the pointer keeps a colour made from a null image a pattern, not plain
    // black.
    c.isPattern_ = true;
    return c;
}

UIColor UIColor::black() { return white(0); }
UIColor UIColor::darkGray() { return white(1.0 / 3); }
UIColor UIColor::lightGray() { return white(2.0 / 3); }
UIColor UIColor::whiteColor() { return white(1); }
UIColor UIColor::gray() { return white(0.5); }
UIColor UIColor::red() { return {1, 0, 0}; }
UIColor UIColor::green() { return {0, 1, 0}; }
UIColor UIColor::blue() { return {0, 0, 1}; }
UIColor UIColor::cyan() { return {0, 1, 1}; }
UIColor UIColor::yellow() { return {1, 1, 0}; }
UIColor UIColor::magenta() { return {1, 0, 1}; }
UIColor UIColor::orange() { return {1, 0.5, 0}; }
UIColor UIColor::purple() { return {0.5, 0, 0.5}; }
UIColor UIColor::brown() { return {0.6, 0.4, 0.2}; }
UIColor UIColor::clear() { return white(0, 0); }
UIColor UIColor::systemBlue() { return {0, 122.0 / 255, 1}; }
UIColor UIColor::systemRed() { return {1, 59.0 / 255, 48.0 / 255}; }
UIColor UIColor::systemGreen() { return {52.0 / 255, 199.0 / 255, 89.0 / 255}; }
UIColor UIColor::systemOrange() { return {1, 149.0 / 255, 0}; }
UIColor UIColor::systemYellow() { return {1, 204.0 / 255, 0}; }
UIColor UIColor::systemGray() { return {142.0 / 255, 142.0 / 255, 147.0 / 255}; }
UIColor UIColor::label() { return black(); }
UIColor UIColor::systemBackground() { return whiteColor(); }

bool UIColor::getRed(CGFloat& red, CGFloat& green, CGFloat& blue, CGFloat& alpha) const noexcept {
    if (isPattern_) return false;
    red = red_;
    green = green_;
    blue = blue_;
    alpha = alpha_;
    return true;
}

bool UIColor::getWhite(CGFloat& white, CGFloat& alpha) const noexcept {
    if (isPattern_) return false;
    // A plain mean with no weighting per channel: orange (1, 0.5, 0) reads as 0.5.
    white = (red_ + green_ + blue_) / 3;
    alpha = alpha_;
    return true;
}

UIColor UIColor::withAlphaComponent(CGFloat alpha) const {
    UIColor c = *this;
    c.alpha_ = alpha;
    return c;
}

UIColor::RGBA UIColor::clamped() const noexcept {
    if (isPattern_) return {0, 0, 0, clampUnit(alpha_)};
    return {clampUnit(red_), clampUnit(green_), clampUnit(blue_), clampUnit(alpha_)};
}

bool UIColor::operator==(const UIColor& o) const noexcept {
    // Compares raw components exactly, so 1 and 1.5 differ though both clamp to 1; patterns match
    // by image pointer, not by pixels.
    return red_ == o.red_ && green_ == o.green_ && blue_ == o.blue_ && alpha_ == o.alpha_ && isPattern_ == o.isPattern_ &&
           pattern_ == o.pattern_;
}
